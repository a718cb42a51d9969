#pragma once

#include <QtGlobal>

namespace qv
{

// Which way the order price steps: Up arrow or Down arrow.
enum class PriceStep { Up, Down };

// The exchange's tick for price in its band. The band is chosen by a different
// comparison each way so that, at a band boundary, going down uses the tick of
// the band below: Up at 2,000 ticks by 5, Down at 2,000 by 1. Negative prices
// fall in the lowest band.
qint64 priceTick(qint64 price, PriceStep direction);

// price plus (Up) or minus (Down) its tick; no rounding onto the tick grid and
// no bounds other than the 64-bit range, where the result stops at the limit.
qint64 steppedPrice(qint64 price, PriceStep direction);

} // namespace qv
