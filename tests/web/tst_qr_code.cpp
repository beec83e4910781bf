/*
 * Saves each code as a PNG in a temporary folder and compares what zbarimg prints with the address
 * encoded, then checks the form of every address listed for port 8090.
 */
#include "web/addresses.h"
#include "web/qr_code.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The code a phone's camera reads: a decoder gives back the address, IPv4 or IPv6; and the
// addresses listed are those a phone can reach.
class TestQrCode : public QObject {
    Q_OBJECT

private slots:
    void readsBackAsTheAddress_data();
    void readsBackAsTheAddress();
    void listsNeitherTheLoopbackNorLinkLocal();
};

void TestQrCode::readsBackAsTheAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4") << QStringLiteral("http://192.168.1.20:8090");
    QTest::newRow("IPv6") << QStringLiteral("http://[2001:db8::20]:8090");
}

void TestQrCode::readsBackAsTheAddress() {
    QFETCH(QString, address);
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("codice.png"));
    QVERIFY(web::qrCode(address, 3).save(file));
    QProcess decoder;
    // Without --raw zbarimg puts the symbol type before the data, and the comparison would fail;
    // trimmed() below takes off the closing newline.
    decoder.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    QVERIFY(decoder.waitForFinished(30'000));
    QCOMPARE(QString::fromUtf8(decoder.readAllStandardOutput()).trimmed(), address);
}

void TestQrCode::listsNeitherTheLoopbackNorLinkLocal() {
    // On a machine with no address to list the body never runs and the test passes.
    for (const QString& address : web::pageAddresses(8090)) {
        QVERIFY2(address.startsWith(QStringLiteral("http://")) &&
                     address.endsWith(QStringLiteral(":8090")),
                 qPrintable(address));
        // A '%' starts an IPv6 zone, as in fe80::1%eth0, which means something only on this
        // machine.
        QVERIFY2(!address.contains(QStringLiteral("127.0.0.1")) &&
                     !address.contains(QStringLiteral("[::1]")) &&
                     !address.contains(QStringLiteral("[fe80")) && !address.contains('%'),
                 qPrintable(address));
    }
}

// No GUI application is created, so the code under test must do without one.
QTEST_GUILESS_MAIN(TestQrCode)
#include "tst_qr_code.moc"
