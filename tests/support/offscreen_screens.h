#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// Points Qt's offscreen platform, before the application is made, at screens in these places
// of the desktop, each at 96 dpi; the configuration is written into `folder`. Two may overlap,
// as where a window's place does not tell its screen (under Wayland, the compositor places it).
// False when it cannot be written.
inline bool useOffscreenScreensAt(const QTemporaryDir& folder, const QList<QRect>& places) {
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray screens = R"({"screens": [)";
    for (qsizetype index = 0; index < places.size(); ++index) {
        screens += QStringLiteral(R"(%1{"name": "HDMI-%2", "x": %3, "y": %4, "width": %5,
            "height": %6, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(index ? "," : "")
                       .arg(index)
                       .arg(places[index].x())
                       .arg(places[index].y())
                       .arg(places[index].width())
                       .arg(places[index].height())
                       .toUtf8();
    }
    if (file.write(screens + "]}") < 0) {
        return false;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    return true;
}

// Screens of these sizes, side by side from the left.
inline bool useOffscreenScreens(const QTemporaryDir& folder, const QList<QSize>& sizes) {
    QList<QRect> places;
    int x = 0;
    for (const QSize& size : sizes) {
        places << QRect(QPoint(x, 0), size);
        x += size.width();
    }
    return useOffscreenScreensAt(folder, places);
}
