#include "core/Prompts.h"
