#pragma once

class QLineEdit;

// The one-line input field of the small dialogs: 34 px high, 12 px text and hint, a 0.5 px outline
// in 0xFFCCCCCC whether focused or not, an inner margin of 10 px left and right and 4 px above and
// below, and the cursor in 0xFF0984F9.
void styleDialogInputField(QLineEdit *field);
