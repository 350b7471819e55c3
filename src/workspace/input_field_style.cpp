/*
 * Gives a dialog's line edit its height, font, margins, outline and selection colour.
 */
#include "workspace/input_field_style.h"

#include <QLineEdit>

void styleDialogInputField(QLineEdit *field)
{
    field->setFixedHeight(34);
    QFont f = field->font();
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    field->setFont(f);
    // The style sheet's 2 px padding adds to these: 8 + 2 makes 10 at the sides, 2 + 2 makes 4
    // above and below.
    field->setTextMargins(10 - 2, 4 - 2, 10 - 2, 4 - 2);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 0.5px solid #CCCCCC; border-radius: 4px; padding: 2px;"
        " background: transparent; }"
        "QLineEdit:focus { border: 0.5px solid #CCCCCC; }"));
    QPalette p = field->palette();
    // The cursor takes the text colour; the accent shows in the selection.
    p.setColor(QPalette::Highlight, QColor(0xFF0984F9));
    field->setPalette(p);
}
