#pragma once
#include <TlCommon/IActionTarget.h>
#include <TlCommon/IMetricsKeeper.h>
