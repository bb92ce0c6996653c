/*
 * Routes an address to the device mapped over it and hands that device an offset from the region's
 * base. Find does the lookup and the budget count for the four access methods, and the platform
 * functions forward to the one shared Bus. The bus keeps bare pointers, so a device must be
 * unmapped before it is destroyed.
 */
#include "Bus.h"

#include <cstdio>

#include "bus.h"

namespace sim {

namespace {
std::string Hex(u32 v) {
    char b[16];
    snprintf(b, sizeof b, "0x%08X", v);
    return b;
}
}  // namespace

// The defaults refuse an access, so a device overrides just the widths it serves. The fault
// carries the offset, where Find's carries the full address.
u16 BusDevice::Read16(u32 offset) { throw BusFault("no 16-bit read at offset " + Hex(offset), offset); }
void BusDevice::Write16(u32 offset, u16) { throw BusFault("no 16-bit write at offset " + Hex(offset), offset); }
u32 BusDevice::Read32(u32 offset) { throw BusFault("no 32-bit read at offset " + Hex(offset), offset); }
void BusDevice::Write32(u32 offset, u32) { throw BusFault("no 32-bit write at offset " + Hex(offset), offset); }

Bus& Bus::Instance() {
    static Bus bus;
    return bus;
}

void Bus::Map(u32 base, u32 size, BusDevice* device) { m_regions.push_back({base, size, device}); }

void Bus::Unmap(BusDevice* device) {
    for (auto it = m_regions.begin(); it != m_regions.end();)
        it = it->device == device ? m_regions.erase(it) : it + 1;
}

void Bus::Clear() { m_regions.clear(); }

// The whole access must fit: in a region of size 0x10000, four bytes at offset 0xFFFE end at
// 0x10002 and do not match. The count rises even when the lookup then faults; with a bound of 5
// the sixth access throws.
Bus::Region& Bus::Find(u32 address, u32 width) {
    if (++accessCount > accessBound && accessBound)
        throw RunBoundExceeded("bus-access budget exceeded after " + std::to_string(accessCount - 1) + " accesses");
    // Later mappings take precedence, so a model can lay a register over a
    // larger window.
    for (auto it = m_regions.rbegin(); it != m_regions.rend(); ++it)
        if (address >= it->base && address - it->base + width <= it->size) return *it;
    throw BusFault("bus access to unmapped address " + Hex(address), address);
}

u16 Bus::Read16(u32 address) {
    Region& r = Find(address, 2);
    return r.device->Read16(address - r.base);
}
void Bus::Write16(u32 address, u16 value) {
    Region& r = Find(address, 2);
    r.device->Write16(address - r.base, value);
}
u32 Bus::Read32(u32 address) {
    Region& r = Find(address, 4);
    return r.device->Read32(address - r.base);
}
void Bus::Write32(u32 address, u32 value) {
    Region& r = Find(address, 4);
    r.device->Write32(address - r.base, value);
}

}  // namespace sim

namespace platform {
u16 BusRead16(u32 address) { return sim::Bus::Instance().Read16(address); }
void BusWrite16(u32 address, u16 value) { sim::Bus::Instance().Write16(address, value); }
u32 BusRead32(u32 address) { return sim::Bus::Instance().Read32(address); }
void BusWrite32(u32 address, u32 value) { sim::Bus::Instance().Write32(address, value); }
}  // namespace platform
