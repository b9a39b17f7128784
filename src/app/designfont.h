#pragma once

// Makes the window's design font (Liberation Sans, 8 points, close to the font the layout was
// drawn for) the font of every window of the program. Called once, before any widget exists,
// so the platform's default font is never loaded only to be replaced.
void ApplyDesignFont();
