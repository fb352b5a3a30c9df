// The graphics driver's answers: 0 on success, a reason otherwise.
#pragma once

namespace platform {

enum class GraphicsStatus : int {
  OK = 0,
  UNKNOWN_FUNCTION = 1,     // not initialise, clear or execute
  NOT_INITIALISED = 2,      // clear or execute before initialise
  BAD_LENGTH = 3,           // the length words disagree, or overrun the block
  BAD_HEADER = 4,           // not a long-form command header
  UNKNOWN_ELEMENT = 5,      // a class and id the driver does not draw
  BAD_PARAMETER_COUNT = 6,  // the wrong number of parameters for the element
  BAD_PARAMETER = 7,        // a colour, style or radius out of range
};

}  // namespace platform
