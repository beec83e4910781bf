/*
 * Starts the program either as a window or as a command that writes cards as CSV. The raw
 * arguments are sorted first, before an application object exists, because the answer decides
 * whether to build a QApplication, which needs a display platform, or a plain QCoreApplication.
 * The command line then goes through QCommandLineParser, while a window start leaves Qt's options
 * to QApplication. An argument that belongs to neither ends the program with a message on standard
 * error and exit status 1.
 */
#include "game/card_list.h"
#include "game/card_number.h"
#include "italian/qt_texts.h"
#include "verifica/board_file.h"
#include "verifica/typed_number.h"
#include "verifica/verifica_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

// Qt's own command-line options, which start the window as in any Qt program, with one dash or
// two; those of the first list take a value, after a blank or an "=".
const QStringList qtOptionsWithValue{"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowicon",
                                     "qwindowtitle",
                                     "session",
                                     "style",
                                     "stylesheet",
                                     "display",
                                     "geometry",
                                     "title",
                                     "name",
                                     "font",
                                     "fn",
                                     "bg",
                                     "background",
                                     "fg",
                                     "foreground",
                                     "btn",
                                     "button",
                                     "visual",
                                     "ncols",
                                     "cmap",
                                     "qmljsdebugger"};
// Nothing is skipped after one of these: the argument that follows is judged on its own.
const QStringList qtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The program's own options: they mean the command line, which works without a display.
const QStringList ownOptions{"--elenco", "-h", "--help", "-?", "-v", "--version"};

enum class Mode { Window, CommandLine, Unknown };
// `unknown` is filled only with Mode::Unknown, for main's message; with the other modes it stays
// empty.
struct Arguments {
    Mode mode;
    QString unknown; // the first argument that is neither Qt's nor the program's
};

// Stops at the first argument that decides: one of the program's own options means the command
// line, one found in no list means Unknown. When none decides, as with no arguments at all, the
// window opens. What follows an own option is left to the parser in runCommandLine.
Arguments classify(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        if (ownOptions.contains(argument.section('=', 0, 0))) {
            return {Mode::CommandLine, {}};
        }
        QString name = argument.section('=', 0, 0);
        if (!name.startsWith('-')) {
            return {Mode::Unknown, argument};
        }
        // The lists hold names without dashes, so "-style" and "--style" both become "style". A
        // lone "-" becomes an empty name, found in neither list, and is unknown.
        name.remove(0, name.startsWith(QStringLiteral("--")) ? 2 : 1);
        if (qtOptionsWithValue.contains(name)) {
            // A separate value has to be stepped over, or it would be judged as an argument
            // itself: "-platform offscreen" skips "offscreen", while "-platform=offscreen" already
            // holds its value. If the value is missing at the end, the index passes argc and the
            // loop ends.
            index += argument.contains('=') ? 0 : 1;
        } else if (!qtFlags.contains(name)) {
            return {Mode::Unknown, argument};
        }
    }
    return {Mode::Window, {}};
}

// Returns the exit status, so that a caller prints and leaves in one statement. It needs no
// application object, which lets main call it before building one.
int fail(const QString& message) {
    std::fprintf(stderr, "cartelle-verifica: %s\n", qPrintable(message));
    return 1;
}

// cartelle-verifica --elenco FIRST LAST: the cards of a range as CSV on standard output.
int runCommandLine(QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Verifica le cartelle della tombola. Senza opzioni apre la finestra di verifica."));
    // Qt's own help and version options describe themselves in English.
    const QCommandLineOption help(
        {QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help")},
        QStringLiteral("Mostra questo aiuto."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Mostra la versione."));
    parser.addOption(help);
    parser.addOption(version);
    // A flag without a value of its own: the two numbers are read as positional arguments.
    const QCommandLineOption list(
        QStringLiteral("elenco"),
        QStringLiteral("Scrive le cartelle da PRIMA a ULTIMA in CSV sull'uscita standard: una "
                       "riga per cartella, il numero e poi le 27 caselle riga per riga, 0 per "
                       "le vuote."));
    parser.addOption(list);
    // The bracket opens here and closes in the next name, so the usage line reads "[PRIMA
    // ULTIMA]", optional as a pair.
    parser.addPositionalArgument(QStringLiteral("PRIMA"),
                                 QStringLiteral("la prima cartella, con --elenco"),
                                 QStringLiteral("[PRIMA"));
    parser.addPositionalArgument(QStringLiteral("ULTIMA"),
                                 QStringLiteral("l'ultima cartella, con --elenco"),
                                 QStringLiteral("ULTIMA]"));
    parser.process(application); // unknown options end here
    // Both options were added by hand, so process() does not act on them and they are tested here.
    // showHelp and showVersion end the process: with both options given, the help wins.
    if (parser.isSet(help)) {
        parser.showHelp(0);
    }
    if (parser.isSet(version)) {
        parser.showVersion();
    }

    const QStringList range = parser.positionalArguments();
    if (!parser.isSet(list) || range.size() != 2) {
        return fail(QStringLiteral("uso: cartelle-verifica --elenco PRIMA ULTIMA (--help per "
                                   "l'aiuto)"));
    }
    try {
        const std::int32_t first = typedCardNumber(range[0]);
        const std::int32_t last = typedCardNumber(range[1]);
        // Equal numbers pass: "7 7" asks for card 7 alone.
        if (first > last) {
            return fail(
                QStringLiteral("la prima cartella (%1) supera l'ultima (%2)").arg(first).arg(last));
        }
        // Must come before the first output on the standard streams to have a defined effect. From
        // here on, C stdio output to stdout would no longer keep its order with std::cout.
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
    // Read before QApplication is built, since that removes the Qt options it recognises from
    // argv.
    const Arguments arguments = classify(argc, argv);
    if (arguments.mode == Mode::Unknown) {
        return fail(QStringLiteral("argomento non riconosciuto «%1» (--help per l'aiuto)")
                        .arg(arguments.unknown));
    }
    if (arguments.mode == Mode::CommandLine) {
        QCoreApplication application(argc, argv);
        speakItalian(application);
        return runCommandLine(application);
    }
    QApplication application(argc, argv);
    speakItalian(application);
    // Declared after the application and so destroyed before it: widgets must not outlive the
    // QApplication.
    const std::unique_ptr<VerificaWindow> window =
        VerificaWindow::openEvening(BoardFile::defaultPath());
    if (!window) {
        return 1; // the evening is open in another window
    }
    window->show();
    return QApplication::exec();
}
