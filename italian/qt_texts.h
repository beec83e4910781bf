#pragma once

class QCoreApplication;

// Qt's own texts (the buttons of a message box, a field's menu, --help) in Italian, like the
// program's: Qt's translations, which Debian's qt6-translations-l10n installs. Without them
// Qt speaks English, and the program goes on. Call once, after the application is made.
void speakItalian(QCoreApplication& application);
