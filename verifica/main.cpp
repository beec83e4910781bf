#include "game/card_list.h"
#include "game/card_number.h"
#include "verifica/board_file.h"
#include "verifica/verifica_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

// The window is for a desktop; the command line options work without one.
bool wantsCommandLine(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], "-", 1) == 0) {
            return true;
        }
    }
    return false;
}

int fail(const QString& message) {
    std::fprintf(stderr, "cartelle-verifica: %s\n", qPrintable(message));
    return 1;
}

// cartelle-verifica --elenco FIRST LAST: the cards of a range as CSV on standard output.
int runCommandLine(QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Verifica le cartelle della tombola. Senza opzioni apre la finestra di verifica."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption list(
        QStringLiteral("elenco"),
        QStringLiteral("Scrive le cartelle da PRIMA a ULTIMA in CSV sull'uscita standard: una "
                       "riga per cartella, il numero e poi le 27 caselle riga per riga, 0 per "
                       "le vuote."));
    parser.addOption(list);
    parser.addPositionalArgument(QStringLiteral("PRIMA"),
                                 QStringLiteral("la prima cartella, con --elenco"),
                                 QStringLiteral("[PRIMA"));
    parser.addPositionalArgument(QStringLiteral("ULTIMA"),
                                 QStringLiteral("l'ultima cartella, con --elenco"),
                                 QStringLiteral("ULTIMA]"));
    parser.process(application); // --help, --version and unknown options end here

    const QStringList range = parser.positionalArguments();
    if (!parser.isSet(list) || range.size() != 2) {
        return fail(QStringLiteral("uso: cartelle-verifica --elenco PRIMA ULTIMA (--help per "
                                   "l'aiuto)"));
    }
    try {
        const std::int32_t first = game::parseCardNumber(range[0].toStdString());
        const std::int32_t last = game::parseCardNumber(range[1].toStdString());
        if (first > last) {
            return fail(
                QStringLiteral("la prima cartella (%1) supera l'ultima (%2)").arg(first).arg(last));
        }
        std::ios::sync_with_stdio(false);
        game::writeCardList(std::cout, first, last);
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("cartelle-verifica"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CARTELLE_VERSION));
    if (wantsCommandLine(argc, argv)) {
        QCoreApplication application(argc, argv);
        return runCommandLine(application);
    }
    QApplication application(argc, argv);
    VerificaWindow window(BoardFile(BoardFile::defaultPath()));
    window.show();
    return QApplication::exec();
}
