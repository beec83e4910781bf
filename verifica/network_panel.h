#pragma once

#include "game/evening.h"
#include "web/board_service.h"

#include <QGroupBox>
#include <QImage>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

// "Tabellone in rete": the board on the players' phones, off until the operator turns it on.
// It lists the addresses at which the page is reached, with the QR code of the first, and
// keeps the choice and the port beside the evening's file, so that a restart serves again as
// before. It hands the server the evening's state at every change; the server, on a thread of
// its own, does the rest.
class NetworkPanel : public QGroupBox {
    Q_OBJECT

public:
    // `settingsPath`: the file beside the evening's where the choice is kept.
    explicit NetworkPanel(QString settingsPath, QWidget* parent = nullptr);

    // Serves again as the kept choice says; a problem is told by message().
    void restore();
    // The evening as it stands now, for the page.
    void show(const game::Evening& evening);

    bool isServing() const { return service.isServing(); }
    // The addresses of the page, the first one in the QR code; none while off.
    const QStringList& addresses() const { return listed; }
    // The QR code of the first address, for the hall too when the operator wants it there; a
    // null image while off or without a network.
    QImage code() const;
    bool codeInHall() const;

signals:
    void message(const QString& text);
    // The code, or whether the hall shows it, changed.
    void codeChanged();

private:
    void turn(bool on);
    void start();
    void listAddresses();
    void keep();
    quint16 port() const;

    QString settingsPath;
    web::BoardService service;
    QCheckBox* onBox = nullptr;
    QLineEdit* portField = nullptr;
    QLabel* addressLabel = nullptr;
    QLabel* codeLabel = nullptr;
    QCheckBox* hallBox = nullptr;
    QTimer* relist = nullptr;
    QStringList listed;
};
