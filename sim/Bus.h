// The stand-in controller bus: every hardware address the module uses is
// decoded here and dispatched to the model behind it.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "RunBound.h"
#include "types.h"

namespace sim {

class BusDevice {
public:
    virtual ~BusDevice() = default;
    // Offsets are relative to the start of the mapped region.
    virtual u16 Read16(u32 offset);
    virtual void Write16(u32 offset, u16 value);
    virtual u32 Read32(u32 offset);
    virtual void Write32(u32 offset, u32 value);
};

class BusFault : public std::runtime_error {
public:
    BusFault(const std::string& what, u32 address) : std::runtime_error(what), address(address) {}
    u32 address;
};

class Bus {
public:
    static Bus& Instance();
    void Map(u32 base, u32 size, BusDevice* device);
    void Unmap(BusDevice* device);
    void Clear();

    u16 Read16(u32 address);
    void Write16(u32 address, u16 value);
    u32 Read32(u32 address);
    void Write32(u32 address, u32 value);

    u64 accessCount = 0;
    u64 accessBound = 0;  // accessCount beyond which an access throws RunBoundExceeded; 0: none

private:
    struct Region {
        u32 base;
        u32 size;
        BusDevice* device;
    };
    Region& Find(u32 address, u32 width);
    std::vector<Region> m_regions;
};

}  // namespace sim
