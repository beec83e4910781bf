#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A home folder of the test's own, empty, with its configuration inside it, for as long as the
// object lives: HOME and XDG_CONFIG_HOME point there, and are put back as they were after.
class TemporaryHome {
public:
    TemporaryHome()
        : homeBefore(qgetenv("HOME"))
        , configBefore(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", QFile::encodeName(folder.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(filePath(QStringLiteral(".config"))));
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    ~TemporaryHome() {
        qputenv("HOME", homeBefore);
        if (configBefore.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", configBefore);
        }
    }

    bool isValid() const { return folder.isValid(); }
    QString path() const { return folder.path(); }
    QString filePath(const QString& name) const { return folder.filePath(name); }

private:
    QTemporaryDir folder;
    QByteArray homeBefore;
    QByteArray configBefore;
};
