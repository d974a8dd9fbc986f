// The compiled engine's state, held by the Interpreter through its handle:
// the program's run image and where the image stands while it runs code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/compiled_line.h"

namespace basic {

class Engine {
 public:
  // The program as the compiled RUN loop walks it.
  RunImage run_image;
};

// The line under the cursor, whose straight path in the image stopped at a
// place where values were left on the value stack: the rest of it runs as
// calls from its generic instruction `generic`, then the run moves on.
void run_rest_of_line(Interpreter& interpreter, std::size_t generic);

}  // namespace basic
