#pragma once

#include "layout/print_error.h"
#include "print/print_surface.h"

#include <QString>
#include <QStringList>

// A print surface that writes down every operation, one line each ("x 40", "print 12",
// "newPage"), and that can be made to fail at its k-th operation (counted from 1 over its whole
// life). The failing operation is not written down.
class RecordingSurface final : public print::PrintSurface {
public:
    explicit RecordingSurface(int failAtOperation = 0)
        : failAt(failAtOperation) {}

    void setScaleMode(std::int16_t unit) override { record(QStringLiteral("unit %1").arg(unit)); }
    void setFontName(const std::string& face) override {
        record(QStringLiteral("font ") + QString::fromStdString(face));
    }
    void setFontSize(float points) override { record(QStringLiteral("size %1").arg(points)); }
    void setFontTransparent(bool on) override { record(QStringLiteral("transparent %1").arg(on)); }
    void setDrawWidth(std::int16_t points) override {
        record(QStringLiteral("width %1").arg(points));
    }
    void setCurrentX(float x) override { record(QStringLiteral("x %1").arg(x)); }
    void setCurrentY(float y) override { record(QStringLiteral("y %1").arg(y)); }
    void printNumber(std::int16_t number) override {
        record(QStringLiteral("print %1").arg(number));
    }
    void newPage() override { record(QStringLiteral("newPage")); }
    void endDoc() override { record(QStringLiteral("endDoc")); }

    QStringList operations;
    int attempts = 0;

private:
    void record(const QString& operation) {
        if (++attempts == failAt) {
            throw print::PrintError("Guasto simulato della stampante all'operazione " +
                                    std::to_string(attempts));
        }
        operations.append(operation);
    }

    int failAt;
};
