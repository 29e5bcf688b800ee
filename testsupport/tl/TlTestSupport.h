// Test helpers for code that runs on the host API: captured logs, exception checks, catalogue filling.
#pragma once
#include <tl/CatalogueFiller.h>
#include <tl/ExpectTlThrow.h>
#include <tl/LogCapture.h>
