// The error form: the modal box that shows a runtime error and asks whether to stop.
#pragma once

struct ErrorForm {
    const char* text;
    bool ignoreAllowed;
};

extern ErrorForm g_ErrorForm;

// The start-up step "Create Error Form"; there is nothing to prepare.
void ErrorForm_Init();
// Shows the form's text; true when the program is to stop (always without "Ignore", or when the box
// cannot be shown).
bool ErrorForm_Show(ErrorForm* form);
