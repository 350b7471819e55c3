/*
 * Turns a key event into the text that names its chord, in two steps. keyLabel first finds a label
 * for the key alone, from the table of named keys, from the key code or from the event's text.
 * chordOf then puts the modifier words in front and translates the label into the words of the
 * chord. Both steps are plain table lookups without state, and the labels of the first are the
 * lookup keys of the second, so a label changed in one place must be changed in the other.
 */
#include "editor/keys/key_chord.h"

#include <QHash>
#include <QKeyEvent>
#include <QStringList>

namespace {

// Printable keys that Shift changes, by the character Shift gives, to the key's own character
// (the keyboard's base layer). Qt reports the shifted character as the key.
QChar unshifted(QChar c)
{
    // The pairs are those of the US keyboard layout. A character without a row, such as a letter
    // or a digit, is returned as it is.
    static const QHash<QChar, QChar> table = {
        {u'!', u'1'}, {u'@', u'2'}, {u'#', u'3'}, {u'$', u'4'}, {u'%', u'5'}, {u'^', u'6'},
        {u'&', u'7'}, {u'*', u'8'}, {u'(', u'9'}, {u')', u'0'}, {u'_', u'-'}, {u'+', u'='},
        {u'{', u'['}, {u'}', u']'}, {u'|', u'\\'}, {u':', u';'}, {u'"', u'\''}, {u'<', u','},
        {u'>', u'.'}, {u'?', u'/'}, {u'~', u'`'},
    };
    return table.value(c, c);
}

// Returns an empty string for a key without a name, which sends keyLabel on to the character
// cases. Backtab shares the label of Tab; getHandleKey adds the Shift.
QString namedKey(int key)
{
    static const QHash<int, QString> names = {
        {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Tab, QStringLiteral("Tab")},
        {Qt::Key_Backtab, QStringLiteral("Tab")},
        {Qt::Key_Back, QStringLiteral("Go Back")},
        {Qt::Key_Return, QStringLiteral("Enter")},
        {Qt::Key_Enter, QStringLiteral("Numpad Enter")},
        {Qt::Key_Left, QStringLiteral("Arrow Left")},
        {Qt::Key_Right, QStringLiteral("Arrow Right")},
        {Qt::Key_Up, QStringLiteral("Arrow Up")},
        {Qt::Key_Down, QStringLiteral("Arrow Down")},
        {Qt::Key_Backspace, QStringLiteral("Backspace")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_PageUp, QStringLiteral("Page Up")},
        {Qt::Key_PageDown, QStringLiteral("Page Down")},
        {Qt::Key_Insert, QStringLiteral("Insert")},
        {Qt::Key_CapsLock, QStringLiteral("Caps Lock")},
        {Qt::Key_NumLock, QStringLiteral("Num Lock")},
        {Qt::Key_ScrollLock, QStringLiteral("Scroll Lock")},
        {Qt::Key_Print, QStringLiteral("Print Screen")},
        {Qt::Key_Pause, QStringLiteral("Pause")},
        {Qt::Key_Menu, QStringLiteral("Context Menu")},
        {Qt::Key_Shift, QStringLiteral("Shift Left")},
        {Qt::Key_Control, QStringLiteral("Control Left")},
        {Qt::Key_Alt, QStringLiteral("Alt Left")},
        {Qt::Key_Meta, QStringLiteral("Meta Left")},
        {Qt::Key_AltGr, QStringLiteral("Alt Graph")},
        {Qt::Key_Space, QStringLiteral(" ")},
    };
    // Relies on Qt numbering the function keys in sequence: Key_F5 less Key_F1 plus 1 gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    return names.value(key);
}

} // namespace

QString keyLabel(const QKeyEvent &event)
{
    const int key = event.key();
    QString name = namedKey(key);
    if (!name.isEmpty())
        return name;
    // Qt's key codes of printable Latin-1 keys are their (upper-case) characters.
    if (key > 0x20 && key < 0x7f)
        return QString(unshifted(QChar(key)));
    // Codes from 0x01000000 up are Qt's special keys; below that a code is a Unicode code point.
    // It is converted as one, so characters beyond 16 bits work as well.
    if (key > 0x7f && key < 0x01000000)
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&key), 1).toUpper();
    // Last resort for codes outside these ranges: the text is used when it is a single printable
    // character, so control characters give no label.
    const QString text = event.text();
    if (text.size() == 1 && text.at(0).isPrint())
        return QString(unshifted(text.at(0).toUpper()));
    return QString();
}

QString chordOf(const QString &label, bool control, bool shift, bool alt)
{
    QStringList words;
    if (control)
        words << QStringLiteral("Ctrl");
    if (shift)
        words << QStringLiteral("Shift");
    if (alt)
        words << QStringLiteral("ALT");
    // Taken before the key's words are added, so it tells of modifiers alone.
    const bool modified = !words.isEmpty();
    // The right-hand words are part of the strings that the key handler compares with, such as
    // "ENTER" and "KEY + BACK". Rows for single characters win over the general rule below: "8"
    // alone gives "*", while "3" alone gives "KEY + 3".
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("Escape"), {QStringLiteral("ESC")}},
        {QStringLiteral("Tab"), {QStringLiteral("Tab")}},
        {QStringLiteral("Go Back"), {QStringLiteral("RETURN")}},
        {QStringLiteral("Enter"), {QStringLiteral("ENTER")}},
        {QStringLiteral("Numpad Enter"), {QStringLiteral("ENTER")}},
        {QStringLiteral("Arrow Left"), {QStringLiteral("LEFT")}},
        {QStringLiteral("Arrow Right"), {QStringLiteral("RIGHT")}},
        {QStringLiteral("Arrow Up"), {QStringLiteral("UP")}},
        {QStringLiteral("Arrow Down"), {QStringLiteral("DOWN")}},
        {QStringLiteral("Backspace"), {QStringLiteral("KEY"), QStringLiteral("BACK")}},
        {QStringLiteral("End"), {QStringLiteral("End")}},
        {QStringLiteral("Home"), {QStringLiteral("Home")}},
        {QStringLiteral("Delete"), {QStringLiteral("KEY"), QStringLiteral("DEL")}},
        {QStringLiteral("1"), {QStringLiteral("1")}},
        {QStringLiteral("2"), {QStringLiteral("2")}},
        {QStringLiteral("."), {QStringLiteral(">")}},
        {QStringLiteral("8"), {QStringLiteral("*")}},
    };
    const auto row = table.constFind(label);
    if (row != table.constEnd()) {
        words << *row;
    } else if (label.size() == 1) {
        // A single character gets "KEY" just when no modifier precedes it: Space alone is "KEY +
        // SPACE", with Ctrl it is "Ctrl + SPACE".
        if (!modified)
            words << QStringLiteral("KEY");
        words << (label == QLatin1String(" ") ? QStringLiteral("SPACE") : label);
    } else {
        // Longer names without a row keep "KEY" also after a modifier, as in "Ctrl + KEY + Page
        // Up".
        words << QStringLiteral("KEY") << label;
    }
    return words.join(QStringLiteral(" + "));
}

QString getHandleKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Shift+Tab arrives as Backtab, with or without the Shift flag.
    const bool shift = (modifiers & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    // Other modifier flags, such as Meta or the keypad flag, add no word.
    return chordOf(keyLabel(event), modifiers & Qt::ControlModifier, shift, modifiers & Qt::AltModifier);
}
