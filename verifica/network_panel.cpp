/*
 * Switches the board's web service on and off, lists the addresses at which phones find it, and
 * remembers the choices in an INI file. Ticking the box leads through turn() to start(), and
 * listAddresses() then brings the address text and the QR code up to date, on a timer too while
 * the service runs. The constructor loads the port and the hall choice but leaves the service off;
 * restore() switches it on if it was on before. Listeners learn of a new code, or of a changed
 * hall choice, through codeChanged, and of failures through message.
 */
#include "verifica/network_panel.h"

#include "web/addresses.h"
#include "web/board_state.h"
#include "web/qr_code.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Free on most machines, and easy to type.
constexpr int defaultPort = 8090;

const QString onKey = QStringLiteral("rete/acceso");
const QString portKey = QStringLiteral("rete/porta");
const QString hallKey = QStringLiteral("rete/codiceInSala");

} // namespace

NetworkPanel::NetworkPanel(QString path, QWidget* parent)
    : QGroupBox(QStringLiteral("Tabellone in rete"), parent)
    , settingsPath(std::move(path)) {
    onBox = new QCheckBox(QStringLiteral("Tabellone sui telefoni, in rete &Wi-Fi"), this);
    onBox->setObjectName(QStringLiteral("reteAccesa"));
    portField = new QLineEdit(this);
    portField->setObjectName(QStringLiteral("portaRete"));
    // With this validator editingFinished is held back while the number is out of range, so a
    // half-typed port is neither kept nor served.
    portField->setValidator(new QIntValidator(1024, 65535, portField));
    portField->setMaxLength(5);
    portField->setMaximumWidth(
        portField->fontMetrics().horizontalAdvance(QStringLiteral("888888")) + 12);
    portField->setAccessibleName(QStringLiteral("Porta del tabellone in rete"));
    auto* portLabel = new QLabel(QStringLiteral("Porta:"), this);
    portLabel->setBuddy(portField);
    addressLabel = new QLabel(this);
    addressLabel->setObjectName(QStringLiteral("indirizziRete"));
    addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addressLabel->setWordWrap(true);
    codeLabel = new QLabel(this);
    codeLabel->setObjectName(QStringLiteral("codiceRete"));
    codeLabel->setAccessibleName(QStringLiteral("Codice QR del primo indirizzo"));
    hallBox = new QCheckBox(QStringLiteral("Codice &QR sullo schermo della sala"), this);
    hallBox->setObjectName(QStringLiteral("codiceInSala"));
    relist = new QTimer(this);
    // Only the interval is set here; listAddresses() starts the timer while the service runs and
    // stops it otherwise.
    relist->setInterval(5000);
    connect(relist, &QTimer::timeout, this, &NetworkPanel::listAddresses);

    const QSettings settings(settingsPath, QSettings::IniFormat);
    portField->setText(QString::number(settings.value(portKey, defaultPort).toInt()));
    hallBox->setChecked(settings.value(hallKey, false).toBool());
    auto* portLine = new QHBoxLayout;
    portLine->addWidget(onBox);
    portLine->addWidget(portLabel);
    portLine->addWidget(portField);
    portLine->addStretch();
    auto* lines = new QVBoxLayout(this);
    lines->addLayout(portLine);
    lines->addWidget(addressLabel);
    lines->addWidget(codeLabel);
    lines->addWidget(hallBox);
    listAddresses();

    // Connected after the fields have been filled, so that loading the settings does not write
    // them back or announce a change.
    connect(onBox, &QCheckBox::toggled, this, &NetworkPanel::turn);
    connect(portField, &QLineEdit::editingFinished, this, [this] {
        keep();
        // Leaving the field with the port unchanged must not restart a running service.
        if (service.isServing() && service.port() != port()) {
            start();
        }
    });
    connect(hallBox, &QCheckBox::toggled, this, [this] {
        keep();
        // The code itself is the same, but whether it belongs in the hall has changed, so
        // listeners have to ask codeInHall() again.
        emit codeChanged();
    });
}

// Kept apart from the constructor so that the owner can connect to message and codeChanged first.
// Ticking the box goes through turn(), exactly as a click does.
void NetworkPanel::restore() {
    const QSettings settings(settingsPath, QSettings::IniFormat);
    if (settings.value(onKey, false).toBool()) {
        onBox->setChecked(true);
    }
}

// Publishes the state whether or not the service is running.
void NetworkPanel::show(const game::Evening& evening) {
    service.publish(web::stateOf(evening));
}

void NetworkPanel::turn(bool on) {
    if (on) {
        start();
    } else {
        service.stop();
        listAddresses();
    }
    // Comes last because start() may have taken the tick away: keep() reads the box and not `on`,
    // so a start that failed is remembered as off.
    keep();
}

// A port that cannot be had is said, and the choice is off again; the evening goes on.
void NetworkPanel::start() {
    try {
        service.start(port());
    } catch (const web::ServeError& error) {
        // Unticking would otherwise call turn(false) from inside the turn(true) still running.
        const QSignalBlocker quiet(onBox);
        onBox->setChecked(false);
        listAddresses();
        emit message(QString::fromUtf8(error.what()));
        return;
    }
    listAddresses();
    if (listed.isEmpty()) {
        emit message(QStringLiteral(
            "Il tabellone in rete è acceso, ma il computer non è in nessuna rete: collegarlo "
            "al Wi-Fi della sala, o accenderne l'hotspot; l'indirizzo comparirà qui."));
    }
}

// The addresses as they are now: a network joined later appears within a few seconds.
void NetworkPanel::listAddresses() {
    // The port comes from the service and not from the field, which may hold a number being typed.
    const QStringList now =
        service.isServing() ? web::pageAddresses(service.port()) : QStringList();
    if (service.isServing()) {
        relist->start();
    } else {
        relist->stop();
    }
    if (now == listed && !addressLabel->text().isEmpty()) {
        return;
    }
    listed = now;
    addressLabel->setText(!service.isServing() ? QStringLiteral("Spento: i telefoni non vedono "
                                                                "niente.")
                          : listed.isEmpty()   ? QStringLiteral("Nessuna rete: nessun indirizzo.")
                                               : QStringLiteral("Aprire sul telefono: ") +
                                                   listed.join(QStringLiteral("  ")));
    const QImage image = code();
    codeLabel->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    // Hidden when there is no code, so that an empty label takes no room in the layout.
    codeLabel->setVisible(!image.isNull());
    emit codeChanged();
}

// The port typed, or the default while the field holds no port.
quint16 NetworkPanel::port() const {
    // An empty or unreadable field gives 0, which is out of range and so yields the default, as
    // does 80. The range test also makes the cast to 16 bits lossless.
    const int typed = portField->text().toInt();
    return static_cast<quint16>(typed >= 1024 && typed <= 65535 ? typed : defaultPort);
}

// Codes the first address listed, and gives a null image when there is none.
QImage NetworkPanel::code() const {
    return listed.isEmpty() ? QImage() : web::qrCode(listed.front(), 3);
}

// Tells the choice alone: it can be true while code() is null.
bool NetworkPanel::codeInHall() const {
    return hallBox->isChecked();
}

void NetworkPanel::keep() {
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.setValue(onKey, onBox->isChecked());
    // Stores the port in effect and not the raw text, so the file receives a number within range.
    settings.setValue(portKey, port());
    settings.setValue(hallKey, hallBox->isChecked());
    // QSettings may put off writing to the file; sync() writes now, so that status() can report a
    // file that cannot be written.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        emit message(QStringLiteral("Impossibile ricordare il tabellone in rete in %1: alla "
                                    "prossima apertura andrà acceso di nuovo a mano.")
                         .arg(QDir::toNativeSeparators(settingsPath)));
    }
}
