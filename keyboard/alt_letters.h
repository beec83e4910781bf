#pragma once

class QWidget;

// Alt and a letter is the key of a button or a field, never text. Qt leaves the key of a button
// that is off or hidden inactive, and the key press then reaches the field that has the focus,
// which types the letter. From this call on, a key press with Alt (and without Ctrl or Meta)
// that no key took is dropped before any control of `window` sees it; so are Alt keys that
// belong to nothing. AltGr, which types characters such as @ and #, is not Alt. Call once per
// window, after it is made.
void keepAltLettersOutOfFields(QWidget& window);
