#pragma once

// How much of a line the runner hands over: a line whose break has arrived, or the start
// of a line that is still being written (delivered again, longer, until it ends).
enum class TOutputType { otEntireLine, otBeginningOfLine };
