"""A small reader for the parts of a PE32+ image that the executable checks look at:
headers, sections, the resource tree, the version block and the import list."""
import struct


class PeError(Exception):
    pass


class Section:
    def __init__(self, name, virtual_address, virtual_size, raw_pointer, raw_size):
        self.name = name
        self.virtual_address = virtual_address
        self.virtual_size = virtual_size
        self.raw_pointer = raw_pointer
        self.raw_size = raw_size


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        self.e_lfanew = self._u32(0x3C)
        if data[self.e_lfanew:self.e_lfanew + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = self.e_lfanew + 4
        (self.machine, section_count, self.timestamp, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, coff)
        opt = coff + 20
        self.magic = self._u16(opt)
        if self.magic != 0x20B:
            raise PeError(f"optional header magic {self.magic:#x} is not PE32+")
        self.major_os, self.minor_os = struct.unpack_from("<HH", data, opt + 40)
        self.major_subsystem, self.minor_subsystem = struct.unpack_from("<HH", data, opt + 48)
        self.checksum = self._u32(opt + 64)
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
        (self.stack_reserve, self.stack_commit, self.heap_reserve,
         self.heap_commit) = struct.unpack_from("<QQQQ", data, opt + 72)
        directory_count = self._u32(opt + 108)
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i)
                            for i in range(directory_count)]
        table = opt + optional_size
        self.sections = []
        for i in range(section_count):
            s = table + 40 * i
            name = data[s:s + 8].rstrip(b"\0").decode("ascii", "replace")
            vsize, vaddr, rsize, rptr = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append(Section(name, vaddr, vsize, rptr, rsize))

    def _u16(self, off):
        return struct.unpack_from("<H", self.data, off)[0]

    def _u32(self, off):
        return struct.unpack_from("<I", self.data, off)[0]

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for s in self.sections:
            if s.virtual_address <= rva < s.virtual_address + max(s.virtual_size, s.raw_size):
                return rva - s.virtual_address + s.raw_pointer
        raise PeError(f"RVA {rva:#x} lies in no section")

    def computed_checksum(self):
        """The image checksum as Windows' CheckSumMappedFile computes it: the file's 16-bit
        words summed with end-around carry, the CheckSum field counted as 0, plus the
        file's length."""
        field = self.e_lfanew + 24 + 64
        data = bytes(self.data[:field]) + b"\0\0\0\0" + bytes(self.data[field + 4:])
        if len(data) % 2:
            data += b"\0"
        total = sum(struct.unpack(f"<{len(data) // 2}H", data))
        while total >> 16:
            total = (total & 0xFFFF) + (total >> 16)
        return total + len(self.data)

    def end_of_sections(self):
        return max((s.raw_pointer + s.raw_size for s in self.sections if s.raw_size), default=0)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imported_dlls(self):
        rva, size = self.directory(1)
        names = []
        if not rva:
            return names
        off = self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, off)
            if not any(descriptor):
                return names
            names.append(self.c_string(descriptor[3]))
            off += 20

    def resources(self):
        """Every resource leaf as (type, name, language, bytes); a named (string) entry
        appears as its string."""
        return [(t, n, lang, content) for t, n, lang, content, _ in self.resource_entries()]

    def resource_entries(self):
        """Like resources(), each with the file offsets of its (type, name, language)
        directory entries as a fifth item."""
        rva, _ = self.directory(2)
        if not rva:
            return []
        base = self.offset(rva)
        leaves = []

        def entries(table):
            named, numbered = struct.unpack_from("<HH", self.data, base + table + 12)
            for i in range(named + numbered):
                at = base + table + 16 + 8 * i
                key, target = struct.unpack_from("<II", self.data, at)
                if key & 0x80000000:
                    name_at = base + (key & 0x7FFFFFFF)
                    length = self._u16(name_at)
                    key = self.data[name_at + 2:name_at + 2 + 2 * length].decode("utf-16-le")
                yield key, target, at

        for rtype, t, type_at in entries(0):
            for name, n, name_at in entries(t & 0x7FFFFFFF):
                for lang, leaf, lang_at in entries(n & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    leaves.append((rtype, name, lang, self.data[start:start + size],
                                   (type_at, name_at, lang_at)))
        return leaves


class VersionNode:
    """One node of a Windows version-information block (VS_VERSIONINFO and its children)."""

    def __init__(self, data, off):
        self.length, self.value_length, self.type = struct.unpack_from("<HHH", data, off)
        if self.length < 6 or off + self.length > len(data):
            raise PeError(f"version node at {off} has a bad length {self.length}")
        end_key = off + 6
        while data[end_key:end_key + 2] != b"\0\0":
            end_key += 2
        self.key = data[off + 6:end_key].decode("utf-16-le")
        value_at = _align4(end_key + 2)
        # Text values count UTF-16 units, binary values count bytes.
        value_bytes = self.value_length * 2 if self.type == 1 else self.value_length
        self.value = data[value_at:value_at + value_bytes]
        self.children = []
        child = _align4(value_at + value_bytes)
        end = off + self.length
        while child < end:
            node = VersionNode(data, child)
            self.children.append(node)
            child = _align4(child + node.length)

    def text(self):
        return self.value.decode("utf-16-le").rstrip("\0")


def _align4(n):
    return (n + 3) & ~3
