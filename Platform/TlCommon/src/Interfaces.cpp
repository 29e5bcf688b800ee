#include <TlCommon/IActionTarget.h>
#include <TlCommon/IMetricsKeeper.h>

// Out-of-line destructors: the typeinfo and vtables of the interfaces exist once, in this library.
TlCommon::IActionTarget::~IActionTarget() = default;
TlCommon::IMetricsKeeper::~IMetricsKeeper() = default;
