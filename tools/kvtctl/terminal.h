// Whether a person is typing: a question's answer is echoed by a terminal, not by a pipe.
#pragma once

namespace kvtctl {

bool input_is_terminal();

}  // namespace kvtctl
