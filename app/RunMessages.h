// app/RunMessages.h: what the dialog tells the user when a conversion has ended.
#pragma once

#include "conversion/ConversionRun.h"

// The message box text for `outcome`, in Windows-1251.
const char* RunMessage(RunOutcome outcome);
