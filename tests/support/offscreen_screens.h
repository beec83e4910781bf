#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// Points Qt's offscreen platform, before the application is made, at screens of these sizes,
// side by side from the left, each at 96 dpi; the configuration is written into `folder`.
// False when it cannot be written.
inline bool useOffscreenScreens(const QTemporaryDir& folder, const QList<QSize>& sizes) {
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray screens = R"({"screens": [)";
    int x = 0;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        screens += QStringLiteral(R"(%1{"name": "HDMI-%2", "x": %3, "y": 0, "width": %4,
            "height": %5, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(index ? "," : "")
                       .arg(index)
                       .arg(x)
                       .arg(sizes[index].width())
                       .arg(sizes[index].height())
                       .toUtf8();
        x += sizes[index].width();
    }
    if (file.write(screens + "]}") < 0) {
        return false;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    return true;
}
