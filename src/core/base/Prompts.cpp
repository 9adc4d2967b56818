#include "base/Prompts.h"
