// The vtable slot of a virtual member function. With the Itanium C++ ABI that
// mingw-w64's g++ uses, a pointer to a virtual member function holds 1 + the byte
// offset of its slot; a pointer to a non-virtual one holds the function's address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace qv::test {

// The slot of `method`, or nothing when it is not virtual.
template <class M>
std::optional<long> vtable_slot(M method) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof(M) == sizeof(Representation));
    std::memcpy(&representation, &method, sizeof representation);
    if (representation.pointer % sizeof(void*) != 1) return std::nullopt;
    return static_cast<long>((representation.pointer - 1) / sizeof(void*));
}

}  // namespace qv::test
