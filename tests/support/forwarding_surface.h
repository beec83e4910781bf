#pragma once

#include "print/print_surface.h"

#include <functional>
#include <memory>
#include <utility>

// A print surface that hands every operation on to another one, for tests that must act at a
// chosen point of a real run: a subclass overrides the operation it waits for and calls the
// base to forward it.
class ForwardingSurface : public print::PrintSurface {
public:
    explicit ForwardingSurface(std::unique_ptr<print::PrintSurface> target)
        : target(std::move(target)) {}

    void setScaleMode(std::int16_t unit) override { target->setScaleMode(unit); }
    void setFontName(const std::string& face) override { target->setFontName(face); }
    void setFontSize(float points) override { target->setFontSize(points); }
    void setFontTransparent(bool on) override { target->setFontTransparent(on); }
    void setDrawWidth(std::int16_t points) override { target->setDrawWidth(points); }
    void setCurrentX(float x) override { target->setCurrentX(x); }
    void setCurrentY(float y) override { target->setCurrentY(y); }
    void printNumber(std::int16_t number) override { target->printNumber(number); }
    void newPage() override { target->newPage(); }
    void endDoc() override { target->endDoc(); }
    void reserveRun(std::int64_t cards, std::int64_t pages) override {
        target->reserveRun(cards, pages);
    }

private:
    std::unique_ptr<print::PrintSurface> target;
};

// Runs a hook once, at the first number printed: while a run holds the thread.
class HookedSurface final : public ForwardingSurface {
public:
    HookedSurface(std::unique_ptr<print::PrintSurface> surface, std::function<void()> hook)
        : ForwardingSurface(std::move(surface))
        , hook(std::move(hook)) {}

    void printNumber(std::int16_t number) override {
        if (hook) {
            std::exchange(hook, {})();
        }
        ForwardingSurface::printNumber(number);
    }

private:
    std::function<void()> hook;
};
