#include "pricetick.h"

#include <array>
#include <limits>

namespace qv
{

namespace
{

struct Band {
    qint64 lowerBound; // the band starts here going up, just above here going down
    qint64 tick;
};

// Bands from the top down; the lowest band (tick 1) takes everything below.
constexpr std::array<Band, 6> kBands{{
    {500'000, 1'000},
    {200'000, 500},
    {50'000, 100},
    {20'000, 50},
    {5'000, 10},
    {2'000, 5},
}};

} // namespace

qint64 priceTick(qint64 price, PriceStep direction)
{
    for (const Band &b : kBands) {
        if (direction == PriceStep::Up ? price >= b.lowerBound : price > b.lowerBound) {
            return b.tick;
        }
    }
    return 1;
}

qint64 steppedPrice(qint64 price, PriceStep direction)
{
    const qint64 tick = priceTick(price, direction);
    qint64 result = 0;
    if (direction == PriceStep::Up) {
        if (__builtin_add_overflow(price, tick, &result)) {
            return std::numeric_limits<qint64>::max();
        }
    } else if (__builtin_sub_overflow(price, tick, &result)) {
        return std::numeric_limits<qint64>::min();
    }
    return result;
}

} // namespace qv
