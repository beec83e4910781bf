/*
 * Shows the hall screen at two sizes with one number drawn, checks the layout through the labels'
 * geometry, then saves a grab of the whole window and has zbarimg decode it. The one `address` is
 * both what the code is made from and what the decoder must print. The layout checks run before
 * the code is taken away, since that last step hides the labels they look at.
 */
#include "verifica/hall_screen.h"
#include "web/qr_code.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The page's code on the hall screen: read by a decoder from the screen's own picture, beside
// the last number without covering it, under "Segui il tabellone sul telefono"; gone again when
// taken away.
class TestHallCode : public QObject {
    Q_OBJECT

private slots:
    void readsFromTheHallScreen_data();
    void readsFromTheHallScreen();
};

void TestHallCode::readsFromTheHallScreen_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("full HD") << QSize(1920, 1080);
    QTest::newRow("4:3 projector") << QSize(1024, 768);
}

void TestHallCode::readsFromTheHallScreen() {
    QFETCH(QSize, size);
    const QString address = QStringLiteral("http://192.168.1.20:8090");
    HallScreen hall;
    hall.resize(size);
    game::Board board;
    board.mark(88);
    hall.showBoard(board, QStringLiteral("Si gioca per l'ambo"), {});
    hall.showFollowCode(web::qrCode(address, 3));
    hall.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hall));
    auto* code = hall.findChild<QLabel*>(QStringLiteral("salaCodice"));
    auto* follow = hall.findChild<QLabel*>(QStringLiteral("salaSegui"));
    auto* last = hall.findChild<QLabel*>(QStringLiteral("salaUltimo"));
    auto* count = hall.findChild<QLabel*>(QStringLiteral("salaEstratti"));
    QVERIFY(code->isVisible() && follow->isVisible());
    QCOMPARE(follow->text(), QStringLiteral("Segui il tabellone sul telefono"));
    // A label can be visible and still cut its text, so the text's width in the label's own font
    // is measured against the label.
    QVERIFY(QFontMetrics(follow->font()).horizontalAdvance(follow->text()) <= follow->width());
    // geometry() is relative to the parent widget, so these comparisons hold only while the labels
    // share one parent.
    for (const QLabel* other : {last, count, follow}) {
        QVERIFY2(!other->geometry().intersects(code->geometry()), qPrintable(other->objectName()));
    }
    // The loop compares each label with the code only; this pair needs its own check.
    QVERIFY(!last->geometry().intersects(follow->geometry()));
    QVERIFY(hall.rect().contains(code->geometry()));

    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("sala.png"));
    QVERIFY(hall.grab().save(file));
    const QString pictures = qEnvironmentVariable("CARTELLE_HALL_PICTURE");
    // Only the full HD row writes the picture, so the 1024×768 row does not replace it.
    if (!pictures.isEmpty() && size.width() == 1920) {
        hall.grab().save(pictures);
    }
    QProcess decoder;
    decoder.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // Also false when zbarimg cannot be started, so the test needs it on the PATH.
    QVERIFY(decoder.waitForFinished(30'000));
    QCOMPARE(QString::fromUtf8(decoder.readAllStandardOutput()).trimmed(), address);

    hall.showFollowCode({});
    QVERIFY(!code->isVisible() && !follow->isVisible());
}

QTEST_MAIN(TestHallCode)
#include "tst_hall_code.moc"
