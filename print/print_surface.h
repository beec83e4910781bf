#pragma once

#include <cstdint>
#include <string>

namespace print {

// The printer as the program uses it. Setters change what later numbers look like; a number is
// printed with the top left corner of its text at the current position. A document and its first
// page begin by themselves with the first number printed. Every operation may throw PrintError.
class PrintSurface {
public:
    // The only measuring unit: millimetres.
    static constexpr std::int16_t millimetres = 6;

    virtual ~PrintSurface() = default;

    // Positions that follow are in this unit.
    virtual void setScaleMode(std::int16_t unit) = 0;
    virtual void setFontName(const std::string& face) = 0;
    virtual void setFontSize(float points) = 0;
    // On: numbers are drawn over whatever the paper shows. Off: the box of each number's text is
    // blanked first.
    virtual void setFontTransparent(bool transparent) = 0;
    // The width, in points, of any line drawn. Numbers are not lines, so it leaves them as they
    // are.
    virtual void setDrawWidth(std::int16_t points) = 0;
    virtual void setCurrentX(float x) = 0;
    virtual void setCurrentY(float y) = 0;
    // Draws the number's decimal digits, with a minus sign before them when it is negative.
    virtual void printNumber(std::int16_t number) = 0;
    // Finishes the current page: whatever is printed next goes on a new one.
    virtual void newPage() = 0;
    // Finishes the document and hands it to its destination. A document with nothing printed
    // goes nowhere.
    virtual void endDoc() = 0;

    // Told before a run's first card how many cards and pages the run will print: a surface
    // that has no room for them refuses the run before anything is printed. A surface without
    // such a limit accepts every run.
    virtual void reserveRun(std::int64_t /*cards*/, std::int64_t /*pages*/) {}
};

} // namespace print
