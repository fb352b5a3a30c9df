// The confirmation of a known birthday.
#pragma once

// Shows birth_date and waits for a key: CR confirms it, ESC ends the program,
// any other key asks for the fields.
void confirm_birthday();
