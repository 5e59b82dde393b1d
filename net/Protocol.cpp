// The wire codec: MessagePack written and read directly, with no tree in between. Each message's fields are
// described once, in Describe(); the writer, the field counter and the reader all walk that description.
#include "net/Protocol.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tumblix {

namespace {

// ---------------------------------------------------------------- names

template <typename T> struct Tag;
// Binds a message struct to its type number at compile time. The primary template has no
// definition, so a message left out of the list below stops the build where TypeOf, EncodeAny or
// ReadAlternative asks for its tag.
#define TUMBLIX_TAG(T, E)                                                                                    \
    template <> struct Tag<msg::T> { static constexpr MsgType value = MsgType::E; };
TUMBLIX_TAG(Hello, Hello)
TUMBLIX_TAG(JoinRandom, JoinRandom)
TUMBLIX_TAG(CreateRoom, CreateRoom)
TUMBLIX_TAG(JoinRoom, JoinRoom)
TUMBLIX_TAG(LeaveRoom, LeaveRoom)
TUMBLIX_TAG(SetRoomProps, SetRoomProps)
TUMBLIX_TAG(SetPlayerProps, SetPlayerProps)
TUMBLIX_TAG(SetRoomFlags, SetRoomFlags)
TUMBLIX_TAG(SetMaster, SetMaster)
TUMBLIX_TAG(Call, Call)
TUMBLIX_TAG(CreateObject, CreateObject)
TUMBLIX_TAG(LoadScene, LoadScene)
TUMBLIX_TAG(Ping, Ping)
TUMBLIX_TAG(DestroyObject, DestroyObject)
TUMBLIX_TAG(Welcome, Welcome)
TUMBLIX_TAG(Failure, Failure)
TUMBLIX_TAG(Joined, Joined)
TUMBLIX_TAG(PlayerEntered, PlayerEntered)
TUMBLIX_TAG(PlayerLeft, PlayerLeft)
TUMBLIX_TAG(RoomPropsChanged, RoomPropsChanged)
TUMBLIX_TAG(PlayerPropsChanged, PlayerPropsChanged)
TUMBLIX_TAG(RoomFlagsChanged, RoomFlagsChanged)
TUMBLIX_TAG(MasterSwitched, MasterSwitched)
TUMBLIX_TAG(CallReceived, CallReceived)
TUMBLIX_TAG(ObjectCreated, ObjectCreated)
TUMBLIX_TAG(SceneLoaded, SceneLoaded)
TUMBLIX_TAG(LeftRoom, LeftRoom)
TUMBLIX_TAG(Pong, Pong)
TUMBLIX_TAG(ObjectDestroyed, ObjectDestroyed)
TUMBLIX_TAG(DeclareCall, DeclareCall)
TUMBLIX_TAG(StreamCall, StreamCall)
TUMBLIX_TAG(CallNamed, CallNamed)
TUMBLIX_TAG(StreamReceived, StreamReceived)
#undef TUMBLIX_TAG

// ---------------------------------------------------------------- MessagePack out

class Out {
public:
    // Appends to a buffer it does not own, which must outlive it.
    explicit Out(Bytes& b) : b_(b) {}
    void Bool(bool v) { b_.push_back(v ? 0xc3 : 0xc2); }
    // Picks the shortest form that holds the value: 5 is 05, 200 is cc c8, 300 is cd 01 2c, -5 is
    // fb and -33 is d0 df.
    void Int(int64_t v) {
        if (v >= 0) {
            if (v < 128) return Byte(static_cast<uint8_t>(v));
            if (v <= 0xFF) return Byte(0xcc), Be(static_cast<uint64_t>(v), 1);
            if (v <= 0xFFFF) return Byte(0xcd), Be(static_cast<uint64_t>(v), 2);
            if (v <= 0xFFFFFFFFLL) return Byte(0xce), Be(static_cast<uint64_t>(v), 4);
            return Byte(0xcf), Be(static_cast<uint64_t>(v), 8);
        }
        if (v >= -32) return Byte(static_cast<uint8_t>(v));
        // The cast to 64 bits extends the sign and Be keeps the low bytes, so the two's complement
        // of the narrow width survives: -200 becomes d1 ff 38.
        if (v >= INT8_MIN) return Byte(0xd0), Be(static_cast<uint64_t>(v), 1);
        if (v >= INT16_MIN) return Byte(0xd1), Be(static_cast<uint64_t>(v), 2);
        if (v >= INT32_MIN) return Byte(0xd2), Be(static_cast<uint64_t>(v), 4);
        Byte(0xd3), Be(static_cast<uint64_t>(v), 8);
    }
    void Float(float f) {
        // The bit pattern is copied, then Be puts it in big-endian order whatever the host uses:
        // 1.0 is ca 3f 80 00 00.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Byte(0xca), Be(u, 4);
    }
    void Str(std::string_view s) {
        // The length counts bytes, not characters. Up to 31 it sits in the marker itself: "abc" is
        // a3 61 62 63.
        const size_t n = s.size();
        if (n < 32)
            Byte(static_cast<uint8_t>(0xa0 | n));
        else if (n <= 0xFF)
            Byte(0xd9), Be(n, 1);
        else if (n <= 0xFFFF)
            Byte(0xda), Be(n, 2);
        else
            Byte(0xdb), Be(n, 4);
        b_.insert(b_.end(), s.begin(), s.end());
    }
    // A bin whose `n` bytes the caller appends.
    void BinHeader(size_t n) {
        // A bin has no form with the length inside the marker, so even an empty one takes two
        // bytes, c4 00.
        if (n <= 0xFF)
            Byte(0xc4), Be(n, 1);
        else if (n <= 0xFFFF)
            Byte(0xc5), Be(n, 2);
        else
            Byte(0xc6), Be(n, 4);
    }
    // Header gets the marker of the short form and that of the 16-bit form; the 32-bit marker is
    // the next number up. Three items are 93, twenty are dc 00 14.
    void Array(size_t n) { Header(n, 0x90, 0xdc); }
    void Map(size_t n) { Header(n, 0x80, 0xde); }
    // Float arrays travel packed: little-endian IEEE 754 singles, `count` of them from `f`.
    void PackedFloats(const float* f, size_t count) {
        // One bin saves the marker byte per value that Float would write: ten floats take 2 + 40 =
        // 42 bytes instead of 1 + 50 = 51.
        BinHeader(4 * count);
        // On a little-endian host memory already has the wire order and is copied whole; elsewhere
        // each float is taken apart low byte first.
        if constexpr (std::endian::native == std::endian::little) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(f);
            b_.insert(b_.end(), bytes, bytes + 4 * count);
        } else {
            for (size_t i = 0; i < count; ++i) {
                uint32_t u;
                std::memcpy(&u, &f[i], 4);
                for (int k = 0; k < 4; ++k)
                    Byte(static_cast<uint8_t>(u >> (8 * k)));
            }
        }
    }

private:
    void Byte(uint8_t v) { b_.push_back(v); }
    // Shifts the highest of the n wanted bytes out first; anything above them is cut off, which
    // the negative cases of Int rely on.
    void Be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Header(size_t n, uint8_t fix, uint8_t wide) {
        if (n < 16)
            Byte(static_cast<uint8_t>(fix | n));
        else if (n <= 0xFFFF)
            Byte(wide), Be(n, 2);
        else
            Byte(static_cast<uint8_t>(wide + 1)), Be(n, 4);
    }
    Bytes& b_;
};

// ---------------------------------------------------------------- MessagePack in

// One MessagePack item at a time from a byte range; every read checks that the bytes are there.
class In {
public:
    // An empty range on which reads fail, a placeholder until Entries::Find assigns the real one.
    In() = default;
    In(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}
    bool AtEnd() const { return p_ == end_; }
    const uint8_t* Pos() const { return p_; }

    bool Int(int64_t& out) {
        return Try([&] { return IntAt(out); });
    }
    bool Float(double& out) {
        return Try([&] { return FloatAt(out); });
    }
    bool Str(std::string_view& out) {
        return Try([&] { return StrAt(out); });
    }
    bool Bin(std::span<const uint8_t>& out) {
        return Try([&] { return BinAt(out); });
    }
    // Looks at the marker before moving, so a refusal needs no Try to put the position back.
    bool Bool(bool& out) {
        uint8_t c;
        if (!Peek(c) || (c != 0xc2 && c != 0xc3)) return false;
        ++p_;
        return out = c == 0xc3, true;
    }
    // Header restores the position itself when it refuses, so these two work without Try as well.
    bool Array(size_t& n) { return Header(0x90, 0xdc, n); }
    bool Map(size_t& n) { return Header(0x80, 0xde, n); }
    // Passes over one item of any kind, refusing nesting deeper than `depth` containers.
    bool Skip(int depth) {
        // The marker is kept in `c` because Array and Map leave just a count behind: a map of n
        // pairs has 2 * n items to pass, an array n. After a failure inside a container the
        // position is somewhere within it, so the caller must give up on the range.
        uint8_t c;
        if (!Peek(c)) return false;
        size_t n;
        if (Array(n) || Map(n)) {
            // Skip(0) still passes a plain value but no container. For [[1]] a depth of 2 is
            // needed: one for each array, and the 1 is read with 0 left.
            if (depth <= 0) return false;
            const size_t items = (c & 0xf0) == 0x80 || c == 0xde || c == 0xdf ? 2 * n : n;
            for (size_t i = 0; i < items; ++i)
                if (!Skip(depth - 1)) return false;
            return true;
        }
        // The kinds are tried in turn, which works because each failed read puts the position
        // back. Nil is accepted here alone, so an undescribed field may hold it, while a described
        // one that does fails its typed read. Extension markers match nothing and are refused.
        int64_t i;
        double d;
        bool b;
        std::string_view s;
        std::span<const uint8_t> bin;
        return Int(i) || Float(d) || Bool(b) || Str(s) || Bin(bin) || (c == 0xc0 && (++p_, true));
    }

private:
    // A read that fails leaves the position where it was.
    template <class F> bool Try(F&& read) {
        // Readers move on before they can judge the whole item: StrAt has passed the length when
        // it finds the text cut short. Without this reset the next attempt in Skip would start in
        // the middle of the item.
        const uint8_t* at = p_;
        if (read()) return true;
        p_ = at;
        return false;
    }
    bool IntAt(int64_t& out) {
        uint8_t c;
        if (!Peek(c)) return false;
        // These markers are the value itself: 05 is 5, and fb read as a signed byte is -5.
        if (c <= 0x7f || c >= 0xe0) return ++p_, out = static_cast<int8_t>(c), true;
        uint64_t u;
        switch (c) {
        case 0xcc:
            return Take(1, u) && (out = static_cast<int64_t>(u), true);
        case 0xcd:
            return Take(2, u) && (out = static_cast<int64_t>(u), true);
        case 0xce:
            return Take(4, u) && (out = static_cast<int64_t>(u), true);
        case 0xcf:
            // An unsigned value above INT64_MAX is refused instead of turning negative. Skip
            // relies on this read too, so such a number fails the message even in a field nobody
            // asks for.
            return Take(8, u) && u <= static_cast<uint64_t>(INT64_MAX) &&
                   (out = static_cast<int64_t>(u), true);
        // The cast to the narrow signed type restores the sign: d0 df gives 0xdf, which is -33 as
        // int8_t but would be 223 if widened directly.
        case 0xd0:
            return Take(1, u) && (out = static_cast<int8_t>(u), true);
        case 0xd1:
            return Take(2, u) && (out = static_cast<int16_t>(u), true);
        case 0xd2:
            return Take(4, u) && (out = static_cast<int32_t>(u), true);
        case 0xd3:
            return Take(8, u) && (out = static_cast<int64_t>(u), true);
        default:
            return false;
        }
    }
    bool FloatAt(double& out) {
        uint8_t c;
        uint64_t u;
        if (!Peek(c)) return false;
        // Both widths are read although Out writes singles only; FiniteFloat then refuses a double
        // that a float cannot hold.
        if (c == 0xca) {
            if (!Take(4, u)) return false;
            float f;
            const auto v = static_cast<uint32_t>(u);
            std::memcpy(&f, &v, 4);
            return out = f, true;
        }
        if (c == 0xcb) {
            if (!Take(8, u)) return false;
            return std::memcpy(&out, &u, 8), true;
        }
        return false;
    }
    bool StrAt(std::string_view& out) {
        uint8_t c;
        uint64_t n;
        if (!Peek(c)) return false;
        // The short form carries the length in its low five bits and has no length bytes, so the
        // marker is stepped over by hand; in the other forms Take passes it.
        if ((c & 0xe0) == 0xa0)
            ++p_, n = c & 0x1f;
        else if (!(c == 0xd9 ? Take(1, n) : c == 0xda ? Take(2, n) : c == 0xdb ? Take(4, n) : false))
            return false;
        // The view points into the packet and nothing is copied, so it lasts no longer than those
        // bytes. Readers that keep the text assign it to a string.
        return Span(n, [&](const uint8_t* s) { out = {reinterpret_cast<const char*>(s), n}; });
    }
    bool BinAt(std::span<const uint8_t>& out) {
        uint8_t c;
        uint64_t n;
        if (!Peek(c) || !(c == 0xc4 ? Take(1, n) : c == 0xc5 ? Take(2, n) : c == 0xc6 ? Take(4, n) : false))
            return false;
        return Span(n, [&](const uint8_t* s) { out = {s, n}; });
    }
    bool Peek(uint8_t& c) const { return p_ < end_ && (c = *p_, true); }
    // The marker byte, then n big-endian bytes.
    bool Take(int n, uint64_t& out) {
        // The marker counts as well: cd needs three bytes in all, and cd 01 2c then gives (1 << 8)
        // | 0x2c = 300.
        if (end_ - p_ < 1 + n) return false;
        out = 0;
        for (int i = 1; i <= n; ++i)
            out = (out << 8) | p_[i];
        p_ += 1 + n;
        return true;
    }
    template <class F> bool Span(uint64_t n, F&& f) {
        // Compared before the position moves, and in 64 bits, so a claimed length of four billion
        // with ten bytes left is refused without forming a pointer past the end.
        if (static_cast<uint64_t>(end_ - p_) < n) return false;
        f(p_);
        p_ += n;
        return true;
    }
    bool Header(uint8_t fix, uint8_t wide, size_t& n) {
        uint8_t c;
        uint64_t u;
        if (!Peek(c)) return false;
        // A short count is at most 15 and is not held against the bytes left; if it is too high,
        // reading the items fails instead.
        if ((c & 0xf0) == fix) return ++p_, n = c & 0x0f, true;
        const uint8_t* at = p_;
        if (!(c == wide ? Take(2, u) : c == wide + 1 ? Take(4, u) : false)) return p_ = at, false;
        // Each item takes a byte at least: a count beyond what is left cannot be true.
        if (u > static_cast<uint64_t>(end_ - p_)) return p_ = at, false;
        return n = static_cast<size_t>(u), true;
    }
    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
};

// ---------------------------------------------------------------- text checks

bool ValidUtf8(std::string_view s) {
    // The lowest code point that needs 0, 1, 2 or 3 continuation bytes. A smaller one was written
    // longer than necessary: c0 80 decodes to 0, below 0x80, and is refused, so each character has
    // one spelling.
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            extra = 1, cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            extra = 2, cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte promises `extra` more bytes; e2 82 at the end of the text promises two and
        // has one, so it stops here before reading past the end.
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            // Each continuation byte adds six bits: e2 82 ac goes 0x2, 0x82, 0x20ac.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Besides overlong forms this refuses surrogates (ed a0 80 would be 0xd800) and anything
        // above the last Unicode code point.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Names (rooms, templates, scenes, calls, keys, nicks) carry no control characters.
bool PlainName(std::string_view s) {
    // The cast matters where char is signed: bytes of 0x80 and up would be negative there, count
    // as below 0x20, and no accented name would pass.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return ValidUtf8(s);
}

std::string Field(const char* key) {
    return std::string("field '") + key + "'";
}

// ---------------------------------------------------------------- values

void WriteValue(Out& o, const PropertyValue& v) {
    // The variant's index is sent as the type number and read back as a ValueType, so the order of
    // the variant's alternatives and the numbers of the enum must match. Reordering them changes
    // the wire format.
    o.Array(2);
    o.Int(static_cast<int64_t>(v.index()));
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, int32_t>)
                o.Int(x);
            else if constexpr (std::is_same_v<T, bool>)
                o.Bool(x);
            else if constexpr (std::is_same_v<T, float>)
                o.Float(x);
            else if constexpr (std::is_same_v<T, std::string>)
                o.Str(x);
            else if constexpr (std::is_same_v<T, std::vector<float>>)
                o.PackedFloats(x.data(), x.size());
            else if constexpr (std::is_same_v<T, std::vector<Vector3>>)
                o.PackedFloats(reinterpret_cast<const float*>(x.data()),
                               3 * x.size()); // three packed floats each
            else {
                // Left here are the int, bool and string vectors, sent as one MessagePack item per
                // element because their elements differ in size or have no packed form in this
                // codec.
                o.Array(x.size());
                for (const auto& e : x) {
                    if constexpr (std::is_same_v<T, std::vector<int32_t>>)
                        o.Int(e);
                    else if constexpr (std::is_same_v<T, std::vector<bool>>)
                        o.Bool(e);
                    else
                        o.Str(e);
                }
            }
        },
        v);
}

// Reads into 64 bits first, so 2147483648 is refused instead of wrapping to a negative number.
// `out` is untouched on failure.
bool Int32(In& in, int32_t& out) {
    int64_t v;
    if (!in.Int(v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool FiniteFloat(In& in, float& out) {
    double d;
    // The range is checked before narrowing: 1e300 is finite as a double but has no float to go
    // to.
    if (!in.Float(d) || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

bool Text(In& in, std::string& out) {
    std::string_view s;
    // String values may hold line breaks and other control characters, unlike names, which go
    // through PlainName. The size limit counts bytes.
    if (!in.Str(s) || s.size() > wire::kMaxStringBytes || !ValidUtf8(s)) return false;
    out.assign(s);
    return true;
}

// A bin of packed singles, `group` floats per element (T holds that many), at most kMaxArrayLength elements,
// all finite.
template <class T> bool Packed(In& in, size_t group, std::vector<T>& out) {
    static_assert(sizeof(T) % 4 == 0 && std::is_trivially_copyable_v<T>);
    std::span<const uint8_t> b;
    if (!in.Bin(b)) return false;
    // For Vector3 the group is 3 and the stride 12: a bin of 24 bytes gives two vectors and a
    // `count` of 6 floats, and one of 20 bytes is refused. Both checks come before the resize, so
    // the length of the vector is bounded.
    const size_t stride = 4 * group;
    if (b.size() % stride != 0 || b.size() / stride > wire::kMaxArrayLength) return false;
    out.resize(b.size() / stride);
    auto* f = reinterpret_cast<float*>(out.data());
    const size_t count = b.size() / 4;
    if constexpr (std::endian::native == std::endian::little) {
        // An empty vector or span may hand out a null pointer, which memcpy must not get even for
        // zero bytes.
        if (count) std::memcpy(f, b.data(), b.size());
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint32_t u = 0;
            for (int k = 0; k < 4; ++k)
                u |= static_cast<uint32_t>(b[4 * i + k]) << (8 * k);
            std::memcpy(&f[i], &u, 4);
        }
    }
    // Checked after copying, so on failure `out` already holds the bad values and must not be
    // used.
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}

template <class T, class F> bool List(In& in, std::vector<T>& out, F&& one) {
    size_t n;
    // The limit is applied before reserve, so the count a peer claims cannot set the size of the
    // allocation.
    if (!in.Array(n) || n > wire::kMaxArrayLength) return false;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        T e;
        if (!one(in, e)) return false;
        out.push_back(std::move(e));
    }
    return true;
}

// A value is a [type, payload] pair; `why` says what was wrong with it.
bool ReadValue(In& in, PropertyValue& out, std::string& why) {
    auto fail = [&](const char* text) { return why = text, false; };
    size_t n;
    int64_t tag;
    // The pair is opened here and its payload read by the case below. Nothing closes it: after two
    // items the position is simply at the next value.
    if (!in.Array(n) || n != 2 || !in.Int(tag) || tag < 0) return fail("a value is a [type, payload] pair");
    switch (static_cast<ValueType>(tag)) {
    case ValueType::Int: {
        int32_t v;
        if (!Int32(in, v)) return fail("int payload is not a 32-bit integer");
        return out = v, true;
    }
    case ValueType::Bool: {
        bool v;
        if (!in.Bool(v)) return fail("bool payload is not a bool");
        return out = v, true;
    }
    case ValueType::Float: {
        float v;
        if (!FiniteFloat(in, v)) return fail("float payload is not a finite float");
        return out = v, true;
    }
    case ValueType::String: {
        std::string v;
        if (!Text(in, v)) return fail("string payload is not text of at most 512 bytes");
        return out = std::move(v), true;
    }
    case ValueType::IntArray: {
        std::vector<int32_t> v;
        if (!List(in, v, Int32)) return fail("int[] payload is not an array of at most 256 integers");
        return out = std::move(v), true;
    }
    case ValueType::BoolArray: {
        std::vector<bool> v;
        size_t count;
        // Same bound as List, checked before the first element is read.
        if (!in.Array(count) || count > wire::kMaxArrayLength)
            return fail("bool[] payload is not an array of at most 256 bools");
        for (size_t i = 0; i < count; ++i) {
            bool b;
            if (!in.Bool(b)) return fail("bool[] payload is not an array of at most 256 bools");
            v.push_back(b);
        }
        return out = std::move(v), true;
    }
    case ValueType::FloatArray: {
        std::vector<float> v;
        if (!Packed(in, 1, v)) return fail("float[] payload is not at most 256 packed finite floats");
        return out = std::move(v), true;
    }
    case ValueType::StringArray: {
        std::vector<std::string> v;
        if (!List(in, v, Text)) return fail("string[] payload is not an array of at most 256 texts");
        return out = std::move(v), true;
    }
    case ValueType::Vector3Array: {
        static_assert(sizeof(Vector3) == 12, "a vector is three packed floats");
        std::vector<Vector3> v;
        if (!Packed(in, 3, v))
            return fail("vector3[] payload is not at most 256 packed finite float triples");
        return out = std::move(v), true;
    }
    }
    // Each known type returns from its own case, so just an unlisted number gets here; it is named
    // in the error.
    why = "unknown value type " + std::to_string(tag);
    return false;
}

// ---------------------------------------------------------------- compact streamed calls

// Positional fields: varints (LEB128, signed ones zigzagged), a byte per value type, then its payload.
// A float array is in fixed point when every value is below kFixedLimit, else in raw singles.
constexpr float kFixedScale = 1 << wire::kStreamFractionBits;
// The comparison with this limit is strict on both sides of the wire: 1048575.5 goes in fixed
// point, 1048576 goes raw.
constexpr float kFixedLimit = static_cast<float>(1 << 20); // |v| * kFixedScale stays below 2^30

// Fields have neither keys nor a count, so WriteCompact and ReadCompact must agree on their order
// and width. A field added to one and not the other shifts everything after it.
class CompactOut {
public:
    explicit CompactOut(Bytes& b) : b_(b) {}
    void Byte(uint8_t v) { b_.push_back(v); }
    // Seven bits per byte, lowest first, with the top bit saying that more follow: 300 is ac 02,
    // and anything below 128 is one byte.
    void Var(uint64_t v) {
        for (; v >= 0x80; v >>= 7)
            b_.push_back(static_cast<uint8_t>(v | 0x80));
        b_.push_back(static_cast<uint8_t>(v));
    }
    // Zigzag puts the sign in the lowest bit, so small negatives stay short: 0, -1, 1, -2 become
    // 0, 1, 2, 3. Without it -1 would be a varint of ten bytes, which the reader refuses.
    void Signed(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void Raw(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        for (int k = 0; k < 4; ++k)
            Byte(static_cast<uint8_t>(u >> (8 * k)));
    }
    // Fixed point when every value fits (a non-finite one never does), else raw singles the reader refuses
    // when not finite.
    void Floats(const float* f, size_t n) {
        // One value decides for the whole array: [1, 2000000] goes raw in full. A NaN compares
        // false and so also leads there. An empty array passes the test and is marked as fixed
        // point, which the reader insists on.
        if (!std::all_of(f, f + n, [](float v) { return std::fabs(v) < kFixedLimit; })) {
            Byte(0);
            for (size_t i = 0; i < n; ++i)
                Raw(f[i]);
            return;
        }
        // The number of fraction bits doubles as the mark of the form, with 0 for raw. Scaling by
        // a power of two is exact, so trunc is what loses precision, cutting toward zero. With 10
        // bits, for example, 1.5 becomes 1536, zigzag 3072, sent as 80 18: two bytes instead of
        // four.
        Byte(wire::kStreamFractionBits);
        for (size_t i = 0; i < n; ++i)
            Signed(static_cast<int64_t>(std::trunc(f[i] * kFixedScale)));
    }
    void Str(std::string_view s) {
        Var(s.size());
        b_.insert(b_.end(), s.begin(), s.end());
    }
    void Value(const PropertyValue& v) {
        // The same index as in WriteValue, here in one byte; CompactIn::Value reads it back as a
        // ValueType.
        Byte(static_cast<uint8_t>(v.index()));
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, int32_t>) {
                    Signed(x);
                } else if constexpr (std::is_same_v<T, bool>) {
                    Byte(x ? 1 : 0);
                } else if constexpr (std::is_same_v<T, float>) {
                    // A lone float goes raw at full precision; fixed point is for arrays.
                    Raw(x);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    Str(x);
                } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                    Var(x.size()), Floats(x.data(), x.size());
                } else if constexpr (std::is_same_v<T, std::vector<Vector3>>) {
                    // The count is in vectors, the numbers are three times as many: two vectors
                    // send a 2, the byte for the form, then six numbers.
                    Var(x.size()), Floats(reinterpret_cast<const float*>(x.data()), 3 * x.size());
                } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
                    Var(x.size());
                    // Eight bools to a byte, the first in the lowest bit: true, false, true is 5.
                    // Ten bools take two bytes, and the unused high bits stay 0.
                    for (size_t i = 0; i < x.size(); i += 8) {
                        uint8_t bits = 0;
                        for (size_t k = 0; k < 8 && i + k < x.size(); ++k)
                            bits |= static_cast<uint8_t>(x[i + k] ? 1 << k : 0);
                        Byte(bits);
                    }
                } else {
                    Var(x.size());
                    for (const auto& e : x) {
                        if constexpr (std::is_same_v<T, std::vector<int32_t>>)
                            Signed(e);
                        else
                            Str(e);
                    }
                }
            },
            v);
    }

private:
    Bytes& b_;
};

class CompactIn {
public:
    // Unlike In, a failed read leaves the position where it stopped; callers give up on the whole
    // message at the first failure, so nothing reads on from there.
    explicit CompactIn(std::span<const uint8_t> b) : p_(b.data()), end_(b.data() + b.size()) {}
    bool AtEnd() const { return p_ == end_; }
    const uint8_t* Pos() const { return p_; }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    // No bounds check: the caller compares n with Left() first, as SplitPacket does.
    void Skip(size_t n) { p_ += n; }
    bool Byte(uint8_t& out) { return p_ < end_ && (out = *p_++, true); }
    // At most five bytes: 35 bits, more than any field holds.
    bool Var(uint64_t& out) {
        out = 0;
        // A fifth byte that still announces another ends in a refusal, so a run of continuation
        // bytes costs five steps at most.
        for (int i = 0; i < 5; ++i) {
            uint8_t c;
            if (!Byte(c)) return false;
            out |= static_cast<uint64_t>(c & 0x7f) << (7 * i);
            if (!(c & 0x80)) return true;
        }
        return false;
    }
    bool Int(int32_t& out) {
        uint64_t u;
        // Five bytes can carry 35 bits, so the range is checked before undoing the zigzag. The
        // lowest bit picks the mask: 6 gives 3 ^ 0 = 3, and 5 gives 2 ^ -1 = -3.
        if (!Var(u) || u > 0xFFFFFFFFu) return false;
        out = static_cast<int32_t>(static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1));
        return true;
    }
    // Caps a length before the caller sizes a vector or string by it. `n` is set on success only.
    bool Count(size_t max, size_t& n) {
        uint64_t u;
        if (!Var(u) || u > max) return false;
        n = static_cast<size_t>(u);
        return true;
    }
    bool Raw(float& out) {
        if (Left() < 4) return false;
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k)
            u |= static_cast<uint32_t>(p_[k]) << (8 * k);
        p_ += 4;
        std::memcpy(&out, &u, 4);
        // `out` is written even when the value is refused as not finite.
        return std::isfinite(out);
    }
    // Only the form CompactOut gives the values: the server writes again what it decodes, and any other
    // form (fewer fraction bits, raw singles fixed point holds, a value a single rounds) would let a sender
    // make the relay of its stream several times larger than what its byte budget paid for.
    bool Floats(float* out, size_t n) {
        uint8_t bits;
        if (!Byte(bits)) return false;
        if (bits == 0) {
            for (size_t i = 0; i < n; ++i)
                if (!Raw(out[i])) return false;
            // Raw singles are accepted just when some value really is too large for fixed point,
            // the condition under which CompactOut picks them. An empty raw array has no such
            // value and is refused.
            return std::any_of(out, out + n, [](float v) { return std::fabs(v) >= kFixedLimit; });
        }
        if (bits != wire::kStreamFractionBits) return false;
        for (size_t i = 0; i < n; ++i) {
            int32_t k;
            if (!Int(k)) return false;
            const auto whole = static_cast<float>(k);
            // The first test mirrors the writer's limit in scaled units. The second refuses
            // integers a single cannot hold: 16777217 becomes 16777216 as a float and no longer
            // equals k. CompactOut starts from a float, so it does not produce such a number.
            if (std::fabs(whole) >= kFixedLimit * kFixedScale || static_cast<int64_t>(whole) != k) return false;
            // Dividing by a power of two is exact here, so encoding the result again gives the
            // same k and the same bytes. With 10 bits, 1536 returns to 1.5.
            out[i] = std::ldexp(whole, -bits);
        }
        return true;
    }
    bool Text(std::string& out) {
        size_t n;
        // Count runs first and moves past the length, so Left() is what remains for the text
        // itself.
        if (!Count(wire::kMaxStringBytes, n) || Left() < n) return false;
        std::string_view s(reinterpret_cast<const char*>(p_), n);
        if (!ValidUtf8(s)) return false;
        out.assign(s);
        p_ += n;
        return true;
    }
    bool Value(PropertyValue& out, std::string& why) {
        auto fail = [&](const char* text) { return why = text, false; };
        uint8_t tag;
        if (!Byte(tag)) return fail("a value is cut short");
        size_t n = 0;
        switch (static_cast<ValueType>(tag)) {
        case ValueType::Int: {
            int32_t v;
            if (!Int(v)) return fail("int payload is not a 32-bit integer");
            return out = v, true;
        }
        case ValueType::Bool: {
            uint8_t b;
            // Just 0 and 1 pass, so a bool has a single form on the wire.
            if (!Byte(b) || b > 1) return fail("bool payload is not a bool");
            return out = b == 1, true;
        }
        case ValueType::Float: {
            float v;
            if (!Raw(v)) return fail("float payload is not a finite float");
            return out = v, true;
        }
        case ValueType::String: {
            std::string v;
            if (!Text(v)) return fail("string payload is not text of at most 512 bytes");
            return out = std::move(v), true;
        }
        case ValueType::IntArray: {
            std::vector<int32_t> v;
            // Each varint takes at least one byte, but the vector is sized from the count alone;
            // the cap of 256 keeps that small when the bytes turn out to be missing.
            if (!Count(wire::kMaxArrayLength, n)) return fail("int[] holds more than 256 integers");
            v.resize(n);
            for (auto& e : v)
                if (!Int(e)) return fail("int[] payload is not 32-bit integers");
            return out = std::move(v), true;
        }
        case ValueType::BoolArray: {
            // The bits are read straight from p_ below, without Byte's check, so all of them must
            // be there first: ten bools need (10 + 7) / 8 = 2 bytes.
            if (!Count(wire::kMaxArrayLength, n) || Left() < (n + 7) / 8)
                return fail("bool[] payload is not at most 256 bools");
            std::vector<bool> v(n);
            for (size_t i = 0; i < n; ++i)
                v[i] = (p_[i / 8] >> (i % 8)) & 1;
            p_ += (n + 7) / 8;
            return out = std::move(v), true;
        }
        case ValueType::FloatArray: {
            if (!Count(wire::kMaxArrayLength, n)) return fail("float[] holds more than 256 floats");
            std::vector<float> v(n);
            // Floats also fails when the values are finite but sent in a form CompactOut would not
            // have chosen.
            if (!Floats(v.data(), n)) return fail("float[] payload is not finite floats in their streamed form");
            return out = std::move(v), true;
        }
        case ValueType::StringArray: {
            if (!Count(wire::kMaxArrayLength, n)) return fail("string[] holds more than 256 texts");
            std::vector<std::string> v(n);
            for (auto& e : v)
                if (!Text(e)) return fail("string[] payload is not texts of at most 512 bytes");
            return out = std::move(v), true;
        }
        case ValueType::Vector3Array: {
            if (!Count(wire::kMaxArrayLength, n)) return fail("vector3[] holds more than 256 vectors");
            std::vector<Vector3> v(n);
            // The cast treats the vectors as a run of floats, three each, which rests on the size
            // assertion in ReadValue.
            if (!Floats(reinterpret_cast<float*>(v.data()), 3 * n))
                return fail("vector3[] payload is not finite floats in their streamed form");
            return out = std::move(v), true;
        }
        }
        why = "unknown value type " + std::to_string(tag);
        return false;
    }
    bool Args(std::vector<PropertyValue>& out, std::string& why) {
        size_t n;
        // The count is capped before resize, and each argument is then decoded in place. On
        // failure `out` may be half filled; DecodeCompact drops the message in that case.
        if (!Count(wire::kMaxCallArgs, n))
            return why = "a call has more than " + std::to_string(wire::kMaxCallArgs) + " arguments", false;
        out.resize(n);
        for (size_t i = 0; i < n; ++i) {
            std::string what;
            // Arguments are counted from 0, so a bad second one reads "argument 1: float payload
            // is not a finite float".
            if (!Value(out[i], what)) return why = "argument " + std::to_string(i) + ": " + what, false;
        }
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

void WriteCompact(Bytes& b, const msg::StreamCall& m) {
    CompactOut o(b);
    // The type number leads the packet. DecodeAny takes a first byte below 0x80 for a compact
    // message, so the numbers of both compact types must stay below that.
    o.Byte(static_cast<uint8_t>(MsgType::StreamCall));
    o.Signed(m.view);
    // An id travels as one byte and CallId accepts 1 to kMaxCallIds, so that limit must not grow
    // past 255.
    o.Byte(static_cast<uint8_t>(m.id));
    o.Byte(static_cast<uint8_t>(m.target));
    // The actor is present for this target alone. The reader learns the target first and decides
    // by the same test.
    if (m.target == CallTarget::One) o.Signed(m.actor);
    o.Var(m.args.size());
    for (const auto& a : m.args)
        o.Value(a);
}

void WriteCompact(Bytes& b, const msg::StreamReceived& m) {
    CompactOut o(b);
    o.Byte(static_cast<uint8_t>(MsgType::StreamReceived));
    // Carries the sender where StreamCall has the target and actor; otherwise the order is the
    // same.
    o.Signed(m.sender);
    o.Signed(m.view);
    o.Byte(static_cast<uint8_t>(m.id));
    o.Var(m.args.size());
    for (const auto& a : m.args)
        o.Value(a);
}

bool CallId(CompactIn& in, int32_t& id) {
    uint8_t b;
    // 0 is refused along with ids above the limit, so a zeroed byte does not pass as a call.
    if (!in.Byte(b) || b < 1 || b > wire::kMaxCallIds) return false;
    id = b;
    return true;
}

bool ReadCompact(CompactIn& in, msg::StreamCall& m, std::string& why) {
    uint8_t target;
    if (!in.Int(m.view)) return why = "field 'view' must be a 32-bit integer", false;
    if (!CallId(in, m.id)) return why = "call id out of range", false;
    // One is taken as the highest CallTarget, here and in the Describe of Call. A target added
    // after it would be refused until both are changed.
    if (!in.Byte(target) || target > static_cast<uint8_t>(CallTarget::One))
        return why = "unknown call target", false;
    m.target = static_cast<CallTarget>(target);
    if (m.target == CallTarget::One && !in.Int(m.actor)) return why = "field 'actor' must be a 32-bit integer", false;
    return in.Args(m.args, why);
}

bool ReadCompact(CompactIn& in, msg::StreamReceived& m, std::string& why) {
    if (!in.Int(m.sender) || !in.Int(m.view)) return why = "sender and view must be 32-bit integers", false;
    if (!CallId(in, m.id)) return why = "call id out of range", false;
    return in.Args(m.args, why);
}

// The compact message of this direction: a stream call to the server, a received stream to a client.
template <typename Variant> struct CompactOf;
template <> struct CompactOf<ClientMessage> { using type = msg::StreamCall; };
template <> struct CompactOf<ServerMessage> { using type = msg::StreamReceived; };

template <typename Variant> Decoded<Variant> DecodeCompact(std::span<const uint8_t> bytes) {
    using M = typename CompactOf<Variant>::type;
    Decoded<Variant> d;
    // The first byte exists, since DecodeAny has refused empty packets. The test also refuses the
    // other direction's compact message: a client that sends a StreamReceived gets this error.
    if (bytes[0] != static_cast<uint8_t>(Tag<M>::value)) {
        d.error = "message type " + std::to_string(bytes[0]) + " has no compact form";
        return d;
    }
    // Set before the fields are read, so a failure further on still tells the caller which message
    // it was.
    d.type = Tag<M>::value;
    CompactIn in(bytes.subspan(1));
    M m;
    if (!ReadCompact(in, m, d.error)) return d;
    // Leftover bytes mean the two ends disagree about the fields, so the message is refused even
    // though all its fields were read.
    if (!in.AtEnd()) {
        d.error = "bytes after the message";
        return d;
    }
    d.message = std::move(m);
    return d;
}

// ---------------------------------------------------------------- the fields of each message

// Tables the server sends are whole rooms or players, not single writes.
constexpr size_t kMaxStoredProps = 256;

// The first argument is a Counter, a Writer or a Reader, and each gives the same calls its own
// meaning. Messages without fields still travel as a map of one entry, the "t" that EncodeAny
// adds.
template <class V> void Describe(V&, msg::JoinRandom&) {}
template <class V> void Describe(V&, msg::LeaveRoom&) {}
template <class V> void Describe(V&, msg::LeftRoom&) {}
template <class V> void Describe(V& v, msg::Hello& m) {
    // The last two arguments are the byte limit and whether empty text is allowed. Reader enforces
    // them; Counter and Writer ignore them.
    v.Str("app", m.appId, wire::kMaxNameBytes, false);
    v.Str("ver", m.version, wire::kMaxNameBytes, false);
    v.Str("n", m.nick, wire::kMaxNickBytes, true);
}
template <class V> void Describe(V& v, msg::CreateRoom& m) {
    v.Str("n", m.name, wire::kMaxNameBytes, true);
    v.Bool("vis", m.options.visible);
    v.Bool("open", m.options.open);
    v.Int("max", m.options.maxPlayers);
    // Checks take effect in Reader, after the fields they look at have been read. 0 is allowed
    // through.
    v.Check(m.options.maxPlayers >= 0, "max players is negative");
}
template <class V> void Describe(V& v, msg::JoinRoom& m) {
    v.Str("n", m.name, wire::kMaxNameBytes, false);
}
template <class V> void Describe(V& v, msg::SetRoomProps& m) {
    v.Props("p", m.props, wire::kMaxPropsPerWrite);
    // A table without entries is well formed but changes nothing, so it is refused on arrival.
    v.Check(!m.props.empty(), "empty table");
}
template <class V> void Describe(V& v, msg::SetPlayerProps& m) {
    v.Int("a", m.actor);
    v.Props("p", m.props, wire::kMaxPropsPerWrite);
    v.Check(!m.props.empty(), "empty table");
}
template <class V> void Describe(V& v, msg::SetRoomFlags& m) {
    // An unset flag is left out of the map, and the reader leaves it unset in turn; that is how
    // "unchanged" differs from false.
    v.OptBool("open", m.open);
    v.OptBool("vis", m.visible);
    v.Check(m.open || m.visible, "no flag to set");
}
template <class V> void Describe(V& v, msg::SetMaster& m) {
    v.Int("a", m.actor);
}
template <class V> void Describe(V& v, msg::Call& m) {
    v.Int("v", m.view);
    v.Str("n", m.name, wire::kMaxNameBytes, false);
    v.Enum("to", m.target, CallTarget::One, "unknown call target");
    // Depends on the target read just before, so the order of these two lines matters to Reader.
    // Counter and Writer take the same branch from the finished message, which keeps the map
    // header right.
    if (m.target == CallTarget::One) v.Int("a", m.actor);
    v.Args("args", m.args);
}
template <class V> void Describe(V& v, msg::CreateObject& m) {
    v.Int("v", m.view);
    v.Str("n", m.templateName, wire::kMaxNameBytes, false);
    v.Vec3("pos", m.position);
    v.Quat("rot", m.rotation);
    v.Bool("room", m.roomObject);
}
template <class V> void Describe(V& v, msg::LoadScene& m) {
    v.Str("n", m.name, wire::kMaxNameBytes, false);
}
template <class V> void Describe(V& v, msg::Ping& m) {
    v.Int64("c", m.clientMs);
}
template <class V> void Describe(V& v, msg::DestroyObject& m) {
    v.Int("v", m.view);
}
template <class V> void Describe(V& v, msg::DeclareCall& m) {
    v.Str("n", m.name, wire::kMaxNameBytes, false);
}
template <class V> void Describe(V& v, msg::CallNamed& m) {
    v.Int("id", m.id);
    v.Str("n", m.name, wire::kMaxNameBytes, false);
    // Declared ids obey the same range as the one-byte ids of compact calls, so an id accepted
    // here can also be used there.
    v.Check(m.id >= 1 && m.id <= static_cast<int32_t>(wire::kMaxCallIds), "call id out of range");
}

template <class V> void Describe(V& v, msg::Welcome& m) {
    v.Int("st", m.serverTime);
    v.Int("on", m.online);
}
template <class V> void Describe(V& v, msg::Failure& m) {
    // Any code and request come through, so a newer server's answers still read.
    int32_t code = static_cast<int32_t>(m.code), request = static_cast<int32_t>(m.request);
    // Passed as int32_t copies, because Reader::Int needs an int32_t to write into and an enum
    // cannot be bound to one.
    v.Int("code", code);
    v.Int("req", request);
    v.Str("msg", m.message, 1024, true);
    // Copied back just when reading; the writing visitors get a message that was const to begin
    // with. The mask keeps the request within one byte, so 300 would turn into 44.
    if constexpr (V::kReads) {
        m.code = static_cast<ErrorCode>(code);
        m.request = static_cast<MsgType>(request & 0xFF);
    }
}
// Not a message of its own: it has no tag and no "t", and travels as a map inside Joined and
// PlayerEntered.
template <class V> void Describe(V& v, msg::PlayerState& m) {
    v.Int("a", m.actor);
    v.Str("n", m.nick, wire::kMaxNickBytes, true);
    v.Props("p", m.props, kMaxStoredProps);
}
template <class V> void Describe(V& v, msg::Joined& m) {
    v.Str("n", m.room.name, wire::kMaxNameBytes, false);
    v.Bool("open", m.room.open);
    v.Bool("vis", m.room.visible);
    v.Int("max", m.room.maxPlayers);
    v.Int("m", m.room.master);
    v.Str("sc", m.room.scene, wire::kMaxNameBytes, true);
    // Held to the larger stored limit, since a room gathers its table over many writes, each of
    // which is held to kMaxPropsPerWrite.
    v.Props("p", m.room.props, kMaxStoredProps);
    v.Int("a", m.localActor);
    v.Bool("c", m.created);
    v.Players("pl", m.players);
    v.Names("cn", m.callNames, wire::kMaxCallIds);
}
template <class V> void Describe(V& v, msg::PlayerEntered& m) {
    v.Player("pl", m.player);
}
template <class V> void Describe(V& v, msg::PlayerLeft& m) {
    v.Int("a", m.actor);
}
template <class V> void Describe(V& v, msg::RoomPropsChanged& m) {
    v.Int("s", m.sender);
    v.Props("p", m.props, wire::kMaxPropsPerWrite);
}
template <class V> void Describe(V& v, msg::PlayerPropsChanged& m) {
    v.Int("s", m.sender);
    v.Int("a", m.actor);
    v.Props("p", m.props, wire::kMaxPropsPerWrite);
}
template <class V> void Describe(V& v, msg::RoomFlagsChanged& m) {
    v.Bool("open", m.open);
    v.Bool("vis", m.visible);
}
template <class V> void Describe(V& v, msg::MasterSwitched& m) {
    v.Int("a", m.actor);
}
template <class V> void Describe(V& v, msg::CallReceived& m) {
    v.Int("s", m.sender);
    v.Int("v", m.view);
    v.Str("n", m.name, wire::kMaxNameBytes, false);
    v.Args("args", m.args);
}
template <class V> void Describe(V& v, msg::ObjectCreated& m) {
    v.Int("v", m.view);
    v.Int("o", m.owner);
    v.Str("n", m.templateName, wire::kMaxNameBytes, false);
    v.Vec3("pos", m.position);
    v.Quat("rot", m.rotation);
}
template <class V> void Describe(V& v, msg::SceneLoaded& m) {
    v.Int("s", m.sender);
    v.Str("n", m.name, wire::kMaxNameBytes, false);
}
template <class V> void Describe(V& v, msg::Pong& m) {
    v.Int64("c", m.clientMs);
    v.Int("st", m.serverTime);
    v.Int("on", m.online);
}
template <class V> void Describe(V& v, msg::ObjectDestroyed& m) {
    v.Int("s", m.sender);
    v.Int("v", m.view);
}

// The writer only reads the message; Describe takes it mutable for the reader's sake.
template <class M> M& Mutable(const M& m) {
    // Meant for Counter and Writer, which leave the message alone. Handing the result to a Reader
    // would write through a const reference.
    return const_cast<M&>(m);
}

// ---------------------------------------------------------------- writing

// Counts the fields a message will have, for its map header.
struct Counter {
    // Must agree with Writer field by field: if one counted a field the other left out, the map
    // header would promise a wrong number of entries and the receiver would misread the packet.
    static constexpr bool kReads = false;
    size_t n = 0;
    template <class... A> void Str(A&&...) { ++n; }
    template <class... A> void Int(A&&...) { ++n; }
    template <class... A> void Int64(A&&...) { ++n; }
    template <class... A> void Bool(A&&...) { ++n; }
    template <class... A> void Vec3(A&&...) { ++n; }
    template <class... A> void Quat(A&&...) { ++n; }
    template <class... A> void Props(A&&...) { ++n; }
    template <class... A> void Args(A&&...) { ++n; }
    template <class... A> void Enum(A&&...) { ++n; }
    template <class... A> void Players(A&&...) { ++n; }
    template <class... A> void Player(A&&...) { ++n; }
    template <class... A> void Names(A&&...) { ++n; }
    // The one field whose presence depends on its value; the others add one entry each.
    void OptBool(const char*, const std::optional<bool>& b) { n += b.has_value(); }
    void Check(bool, const char*) {}
};

// Declared ahead because Writer calls it for nested players while its body needs Writer complete.
template <class M> void WriteMap(Out& o, const M& m, size_t extra = 0);

struct Writer {
    static constexpr bool kReads = false;
    Out& o;
    void Key(const char* k) { o.Str(k); }
    // Limits are not applied when writing: an overlong string is encoded as it is and refused by
    // the receiver. CheckProperties lets a caller find out beforehand.
    void Str(const char* k, const std::string& s, size_t, bool) { Key(k), o.Str(s); }
    void Int(const char* k, int32_t v) { Key(k), o.Int(v); }
    void Int64(const char* k, int64_t v) { Key(k), o.Int(v); }
    void Bool(const char* k, bool v) { Key(k), o.Bool(v); }
    void OptBool(const char* k, const std::optional<bool>& v) {
        if (v) Bool(k, *v);
    }
    template <class E> void Enum(const char* k, E e, E, const char*) { Int(k, static_cast<int32_t>(e)); }
    void Vec3(const char* k, const Vector3& v) {
        Key(k), o.Array(3);
        o.Float(v.x), o.Float(v.y), o.Float(v.z);
    }
    void Quat(const char* k, const Quaternion& q) {
        Key(k), o.Array(4);
        // w travels last; Reader::Quat moves it to the front for the constructor.
        o.Float(q.x), o.Float(q.y), o.Float(q.z), o.Float(q.w);
    }
    void Props(const char* k, const Properties& props, size_t) {
        Key(k), o.Map(props.size());
        for (const auto& [key, value] : props)
            o.Str(key), WriteValue(o, value);
    }
    void Args(const char* k, const std::vector<PropertyValue>& args) {
        Key(k), o.Array(args.size());
        for (const auto& a : args)
            WriteValue(o, a);
    }
    void Player(const char* k, const msg::PlayerState& p) { Key(k), WriteMap(o, p); }
    void Names(const char* k, const std::vector<std::string>& names, size_t) {
        // Sent even when the list is empty, which agrees with Counter; just the reader treats the
        // field as optional.
        Key(k), o.Array(names.size());
        for (const auto& n : names)
            o.Str(n);
    }
    void Players(const char* k, const std::vector<msg::PlayerState>& players) {
        Key(k), o.Array(players.size());
        for (const auto& p : players)
            WriteMap(o, p);
    }
    void Check(bool, const char*) {}
};

template <class M> void WriteMap(Out& o, const M& m, size_t extra) {
    // MessagePack puts the number of entries before them, so the description is walked twice: once
    // to count, once to write.
    Counter c;
    Describe(c, Mutable(m));
    o.Map(c.n + extra);
    Writer w{o};
    Describe(w, Mutable(m));
}

template <class M>
constexpr bool kCompact = std::is_same_v<M, msg::StreamCall> || std::is_same_v<M, msg::StreamReceived>;

template <typename Variant> Bytes EncodeAny(const Variant& m) {
    Bytes bytes;
    bytes.reserve(256);
    Out o(bytes);
    std::visit(
        [&](const auto& body) {
            using M = std::decay_t<decltype(body)>;
            if constexpr (kCompact<M>) {
                WriteCompact(bytes, body);
            } else {
                Counter c;
                Describe(c, Mutable(body));
                // One more than the described fields, for the type under "t".
                o.Map(c.n + 1);
                o.Str("t");
                o.Int(static_cast<int>(Tag<M>::value));
                Writer w{o};
                Describe(w, Mutable(body));
            }
        },
        m);
    return bytes;
}

// ---------------------------------------------------------------- reading

// The entries of one map, keys in the bytes and values as ranges, checked for form and depth once.
class Entries {
public:
    // False, with `error` set, when the bytes are not a map of text keys within `depth`.
    bool Parse(In& in, int depth, std::string& error) {
        // Records where each value starts and ends without decoding it, so fields can later be
        // looked up in any order. Keys and ranges point into the packet and must not outlive it.
        size_t n;
        if (!in.Map(n)) return error = "a message must be a map", false;
        // The map itself uses up one level. With a depth of 3 its values may hold containers
        // nested two deep, checked by the Skip below.
        if (depth <= 0) return error = "not MessagePack, or nested too deep", false;
        entries_.clear();
        for (size_t i = 0; i < n; ++i) {
            std::string_view key;
            if (!in.Str(key)) return error = "not MessagePack, or a key is not text", false;
            // Skip proves that the value is whole and moves past it; the two positions then bound
            // the range that Find hands out.
            const uint8_t* start = in.Pos();
            if (!in.Skip(depth - 1)) return error = "not MessagePack, or nested too deep", false;
            // Up to 16 keys are compared pair by pair, at most 120 comparisons and no allocation
            // for sorting. In a larger map this catches repeats among the first 16 early, and the
            // sort below covers the rest.
            if (i < kScanned)
                for (const auto& e : entries_)
                    if (e.key == key) return Twice(key, error);
            entries_.push_back({key, start, in.Pos()});
        }
        // A peer may send thousands of keys in one packet: past the few any message has, the check sorts
        // instead of comparing every pair.
        if (n > kScanned) {
            std::vector<std::string_view> keys;
            keys.reserve(n);
            for (const auto& e : entries_)
                keys.push_back(e.key);
            std::sort(keys.begin(), keys.end());
            if (auto twice = std::adjacent_find(keys.begin(), keys.end()); twice != keys.end())
                return Twice(*twice, error);
        }
        return true;
    }
    bool Find(std::string_view key, In& out) const {
        // A linear search, run once per described field. Keys that no description asks for are
        // simply not looked up, so extra fields in a message do no harm.
        for (const auto& e : entries_)
            if (e.key == key) return out = In(e.begin, e.end), true;
        return false;
    }

private:
    static constexpr size_t kScanned = 16;
    static bool Twice(std::string_view key, std::string& error) {
        // The key comes from the peer and ends up in an error text, so it is cut to 40 bytes and
        // stripped of anything unprintable.
        error = "key '" + SafeText(key, 40) + "' appears twice";
        return false;
    }
    struct Entry {
        std::string_view key;
        const uint8_t* begin;
        const uint8_t* end;
    };
    std::vector<Entry> entries_;
};

// Reads the described fields from one map; the first failure is kept and every later read does nothing.
class Reader {
public:
    static constexpr bool kReads = true;
    // Keeps references to both, so they must outlive it. The error must be empty at the start,
    // because ok() reads a non-empty one as a failure that has already happened.
    Reader(const Entries& entries, std::string& error, int depth)
        : e_(entries), error_(error), depth_(depth) {}
    bool ok() const { return error_.empty(); }

    void Str(const char* key, std::string& out, size_t maxBytes, bool allowEmpty) {
        In in;
        std::string_view s;
        if (!Get(key, in)) return;
        if (!in.Str(s)) return Fail(Field(key) + " must be a string");
        // Length comes before the text check, so PlainName scans no more than maxBytes.
        if (s.size() > maxBytes)
            return Fail(Field(key) + " longer than " + std::to_string(maxBytes) + " bytes");
        if (!allowEmpty && s.empty()) return Fail(Field(key) + " is empty");
        if (!PlainName(s)) return Fail(Field(key) + " is not plain UTF-8 text");
        out.assign(s);
    }
    void Int(const char* key, int32_t& out) {
        In in;
        // If Get fails it has already recorded why, so just a value of the wrong type is reported
        // here.
        if (Get(key, in) && !Int32(in, out)) Fail(Field(key) + " must be a 32-bit integer");
    }
    void Int64(const char* key, int64_t& out) {
        In in;
        if (Get(key, in) && !in.Int(out)) Fail(Field(key) + " must be an integer");
    }
    void Bool(const char* key, bool& out) {
        In in;
        if (Get(key, in) && !in.Bool(out)) Fail(Field(key) + " must be a bool");
    }
    void OptBool(const char* key, std::optional<bool>& out) {
        In in;
        // An absent key is not an error here, which is why Find is called directly instead of Get.
        if (!ok() || !e_.Find(key, in)) return;
        bool b;
        if (!in.Bool(b)) return Fail(Field(key) + " must be a bool");
        out = b;
    }
    template <class E> void Enum(const char* key, E& out, E max, const char* why) {
        int32_t v = 0;
        Int(key, v);
        // Int may have failed and left v at 0, a valid enum value; without this test it would be
        // stored as if it had been sent.
        if (!ok()) return;
        if (v < 0 || v > static_cast<int32_t>(max)) return Fail(why);
        out = static_cast<E>(v);
    }
    void Vec3(const char* key, Vector3& out) {
        float f[3];
        // Assigned only when all three floats were read, so a failure leaves the vector as it was.
        if (Floats(key, f, 3)) out = Vector3(f[0], f[1], f[2]);
    }
    void Quat(const char* key, Quaternion& out) {
        float f[4];
        if (Floats(key, f, 4)) out = Quaternion(f[3], f[0], f[1], f[2]); // glm takes w first
    }
    void Props(const char* key, Properties& out, size_t maxCount) {
        In in;
        size_t n;
        if (!Get(key, in)) return;
        if (!in.Map(n)) return Fail(Field(key) + " must be a table");
        // The count is checked before any entry is decoded.
        if (n > maxCount)
            return Fail("table holds " + std::to_string(n) + " keys, more than " + std::to_string(maxCount));
        for (size_t i = 0; i < n; ++i) {
            std::string_view k;
            if (!in.Str(k) || k.empty() || k.size() > wire::kMaxKeyBytes || !PlainName(k))
                return Fail("a property key is empty, longer than " + std::to_string(wire::kMaxKeyBytes) +
                            " bytes or not plain text");
            PropertyValue v;
            std::string why;
            if (!ReadValue(in, v, why)) return Fail("property '" + std::string(k) + "': " + why);
            // A key repeated inside a table is accepted and the later value wins, unlike a
            // repeated field of a message, which Entries refuses.
            out.insert_or_assign(std::string(k), std::move(v));
        }
    }
    void Args(const char* key, std::vector<PropertyValue>& out) {
        In in;
        size_t n;
        if (!Get(key, in)) return;
        if (!in.Array(n)) return Fail(Field(key) + " must be an array");
        if (n > wire::kMaxCallArgs)
            return Fail("call has " + std::to_string(n) + " arguments, more than " +
                        std::to_string(wire::kMaxCallArgs));
        // Bounded by the check above, so the reservation stays small.
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            PropertyValue v;
            std::string why;
            if (!ReadValue(in, v, why)) return Fail("argument " + std::to_string(i) + ": " + why);
            out.push_back(std::move(v));
        }
    }
    void Player(const char* key, msg::PlayerState& out) {
        In in;
        if (Get(key, in)) ReadPlayer(in, out);
    }
    void Players(const char* key, std::vector<msg::PlayerState>& out) {
        In in;
        size_t n;
        if (!Get(key, in)) return;
        if (!in.Array(n) || n > wire::kMaxPlayersInMessage) return Fail("bad player list");
        // ReadPlayer reports through Fail and returns nothing, so the loop has to ask ok();
        // otherwise it would go on from an uncertain position.
        for (size_t i = 0; i < n && ok(); ++i) {
            msg::PlayerState p;
            ReadPlayer(in, p);
            out.push_back(std::move(p));
        }
    }
    // Optional: a server that agrees no ids sends none.
    void Names(const char* key, std::vector<std::string>& out, size_t maxCount) {
        In in;
        size_t n;
        // A missing list leaves `out` empty without an error.
        if (!ok() || !e_.Find(key, in)) return;
        if (!in.Array(n) || n > maxCount) return Fail(Field(key) + " must be a list of at most " +
                                                      std::to_string(maxCount) + " names");
        for (size_t i = 0; i < n; ++i) {
            std::string_view s;
            if (!in.Str(s) || s.empty() || s.size() > wire::kMaxNameBytes || !PlainName(s))
                return Fail(Field(key) + " holds a name that is empty, too long or not plain text");
            out.emplace_back(s);
        }
    }
    void Check(bool fine, const char* why) {
        if (ok() && !fine) Fail(why);
    }
    void Fail(std::string why) {
        // Later failures are often a result of the first, so the first reason is the one kept.
        if (error_.empty()) error_ = std::move(why);
    }

private:
    bool Get(const char* key, In& in) {
        // After a failure the remaining fields of Describe pass through here without effect, so
        // the descriptions need no error handling of their own.
        if (!ok()) return false;
        if (!e_.Find(key, in)) return Fail("missing field '" + std::string(key) + "'"), false;
        return true;
    }
    bool Floats(const char* key, float* out, size_t n) {
        In in;
        size_t count;
        if (!Get(key, in)) return false;
        // The count must match exactly: a position with four numbers is refused, not cut to three.
        if (!in.Array(count) || count != n)
            return Fail(Field(key) + " must hold " + std::to_string(n) + " floats"), false;
        for (size_t i = 0; i < n; ++i)
            if (!FiniteFloat(in, out[i])) return Fail(Field(key) + " must hold finite floats"), false;
        return true;
    }
    void ReadPlayer(In& in, msg::PlayerState& p) {
        // A nested map needs its own index of keys and its own error, so that its Reader starts
        // clean. The outer Parse has already passed over these bytes; here their keys are
        // collected. A failing field is reported with "player: " in front.
        Entries inner;
        std::string error;
        if (!inner.Parse(in, depth_ - 1, error)) return Fail("a player must be a map");
        Reader r(inner, error, depth_ - 1);
        Describe(r, p);
        if (!error.empty()) Fail("player: " + error);
    }

    const Entries& e_;
    std::string& error_;
    int depth_;
};

template <typename Variant, size_t I = 0>
bool ReadAlternative(MsgType type, Reader& r, std::optional<Variant>& out) {
    // Walks the variant's alternatives at compile time until a tag matches. A type that belongs to
    // the other direction is not among them and ends here like an unknown number. The start of
    // this text is tested in DecodeAny, so the two must change together.
    if constexpr (I == std::variant_size_v<Variant>) {
        r.Fail("unknown message type " + std::to_string(static_cast<int>(type)));
        return false;
    } else {
        using M = std::variant_alternative_t<I, Variant>;
        if (Tag<M>::value != type) return ReadAlternative<Variant, I + 1>(type, r, out);
        if constexpr (kCompact<M>) {
            // Without this refusal a stream call could come in two forms, one of them outside the
            // size rules of CompactIn.
            r.Fail(std::string(ToString(type)) + " travels in its compact form only");
            return false;
        } else {
            M m;
            Describe(r, m);
            if (!r.ok()) return false;
            // Set after all fields and checks have passed, so a half-read message is not handed
            // out.
            out = std::move(m);
            return true;
        }
    }
}

template <typename Variant>
Decoded<Variant> DecodeAny(std::span<const uint8_t> bytes, size_t maxBytes, int maxDepth) {
    Decoded<Variant> d;
    if (bytes.empty()) {
        d.error = "empty packet";
        return d;
    }
    // Size is checked before any parsing, which bounds the work of everything that follows.
    if (bytes.size() > maxBytes) {
        d.error =
            "packet of " + std::to_string(bytes.size()) + " bytes, more than " + std::to_string(maxBytes);
        return d;
    }
    // A map starts with 80 to 8f, de or df, so a lower first byte cannot be one and is read as the
    // type of a compact message.
    if (bytes[0] < 0x80) return DecodeCompact<Variant>(bytes);
    In in(bytes.data(), bytes.data() + bytes.size());
    Entries entries;
    if (!entries.Parse(in, maxDepth, d.error)) return d;
    if (!in.AtEnd()) {
        d.error = "bytes after the message";
        return d;
    }
    Reader r(entries, d.error, maxDepth);
    int32_t t = 0;
    // Looked up by key like the other fields, so "t" need not come first although EncodeAny puts
    // it there.
    r.Int("t", t);
    if (!r.ok()) return d;
    // Checked before the cast, so a number outside one byte is reported as it was sent.
    if (t < 0 || t > 255) {
        d.error = "unknown message type " + std::to_string(t);
        return d;
    }
    const auto type = static_cast<MsgType>(t);
    if (!ReadAlternative<Variant>(type, r, d.message)) {
        d.message.reset();
        // A known type whose fields were wrong is still reported, so the caller can tell which
        // request failed; an unknown one is not. The two cases are told apart by the start of
        // ReadAlternative's text.
        if (d.error.rfind("unknown message type", 0) != 0) d.type = type;
        return d;
    }
    d.type = type;
    return d;
}

} // namespace

const char* ToString(MsgType type) {
    switch (type) {
// Returns the enumerator's own spelling, so renaming one changes the text in logs and errors.
#define N(E)                                                                                                 \
    case MsgType::E:                                                                                         \
        return #E;
        N(Unknown)
        N(Hello)
        N(JoinRandom)
        N(CreateRoom)
        N(JoinRoom)
        N(LeaveRoom)
        N(SetRoomProps) N(SetPlayerProps) N(SetRoomFlags) N(SetMaster) N(Call) N(CreateObject) N(LoadScene)
            N(Ping) N(DestroyObject) N(Welcome) N(Failure) N(Joined) N(PlayerEntered) N(PlayerLeft)
                N(RoomPropsChanged) N(PlayerPropsChanged) N(RoomFlagsChanged) N(MasterSwitched)
                    N(CallReceived) N(ObjectCreated) N(SceneLoaded) N(LeftRoom) N(Pong) N(ObjectDestroyed)
                        N(DeclareCall) N(StreamCall) N(CallNamed) N(StreamReceived)
#undef N
    }
    // Reached by numbers without a name, which can occur because a Failure may carry any request
    // number.
    return "Unknown";
}

const char* ToString(ErrorCode code) {
    switch (code) {
#define N(E)                                                                                                 \
    case ErrorCode::E:                                                                                       \
        return #E;
        N(BadMessage)
        N(NotWelcome)
        N(VersionMismatch)
        N(NotInRoom)
        N(AlreadyInRoom)
        N(NoMatchFound)
        N(RoomNotFound) N(RoomFull) N(RoomClosed) N(NameTaken) N(TooManyRooms) N(NotAllowed) N(UnknownPlayer)
            N(UnknownView) N(UnknownName) N(LimitReached) N(RateLimited) N(ServerFull)
#undef N
    }
    // As above: Failure stores whatever code it was sent, so an unlisted one must still have a
    // text.
    return "Unknown";
}

MsgType TypeOf(const ClientMessage& m) {
    // Visits the variant to get at the static type and returns its tag; the fields are not looked
    // at.
    return std::visit([](const auto& b) { return Tag<std::decay_t<decltype(b)>>::value; }, m);
}
MsgType TypeOf(const ServerMessage& m) {
    return std::visit([](const auto& b) { return Tag<std::decay_t<decltype(b)>>::value; }, m);
}

Bytes Encode(const ClientMessage& m) {
    return EncodeAny(m);
}
Bytes Encode(const ServerMessage& m) {
    return EncodeAny(m);
}

Decoded<ClientMessage> DecodeClientMessage(std::span<const uint8_t> bytes) {
    // Each direction has its own size and depth limits. A message decodes only in its own
    // direction, since the other variant lacks its tag.
    return DecodeAny<ClientMessage>(bytes, wire::kMaxClientMessageBytes, wire::kMaxClientDepth);
}
Decoded<ServerMessage> DecodeServerMessage(std::span<const uint8_t> bytes) {
    return DecodeAny<ServerMessage>(bytes, wire::kMaxServerMessageBytes, wire::kMaxServerDepth);
}

void BatchAppend(Bytes& batch, std::span<const uint8_t> message) {
    // The mark is written with the first message, so `batch` must be empty or built by this
    // function. Each message follows its length: one of 300 bytes is preceded by ac 02.
    if (batch.empty()) batch.push_back(wire::kBatchMark);
    // An empty message would get the length 0, which SplitPacket refuses, so it must not be added.
    CompactOut(batch).Var(message.size());
    batch.insert(batch.end(), message.begin(), message.end());
}

bool SplitPacket(std::span<const uint8_t> packet, std::vector<std::span<const uint8_t>>& parts,
                 std::string& error) {
    parts.clear();
    // A packet without the mark is a single message and is passed on as it is. An empty one also
    // goes this way and is refused by the decoder.
    if (packet.empty() || packet[0] != wire::kBatchMark) {
        parts.push_back(packet);
        return true;
    }
    CompactIn in(packet.subspan(1));
    while (!in.AtEnd()) {
        // Tested before another part is added, so exactly kMaxBatchMessages pass and one more
        // fails the whole packet.
        if (parts.size() == wire::kMaxBatchMessages)
            return error = "a batch of more than " + std::to_string(wire::kMaxBatchMessages) + " messages",
                   false;
        uint64_t n;
        // Left() is what remains after the length itself, so a part cannot reach past the packet.
        if (!in.Var(n) || n == 0 || n > in.Left())
            return error = "a batch's message length is empty or runs past its end", false;
        // Parts are views into the packet, not copies, so the packet must be kept until they are
        // decoded. On failure the parts found so far stay in the list, and the return value tells
        // the caller to ignore them.
        parts.emplace_back(in.Pos(), static_cast<size_t>(n));
        in.Skip(static_cast<size_t>(n));
    }
    // The mark alone, with no message behind it.
    if (parts.empty()) return error = "an empty batch", false;
    return true;
}

std::string SafeText(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (char c : text.substr(0, maxBytes)) {
        const auto u = static_cast<unsigned char>(c);
        out += u >= 0x20 && u < 0x7F ? c : '?';
    }
    return out;
}

std::string CheckProperties(const Properties& props) {
    if (props.empty()) return "empty table";
    if (props.size() > wire::kMaxPropsPerWrite)
        return "table holds " + std::to_string(props.size()) + " keys, more than " +
               std::to_string(wire::kMaxPropsPerWrite);
    // The same bounds the decoder applies: round-trip through it.
    Bytes b = Encode(ClientMessage{msg::SetRoomProps{props}});
    // Covers key and text lengths, array sizes and finite floats, and also the size of the whole
    // message, which no single entry may exceed. An empty result means the table can be sent.
    auto d = DecodeClientMessage(b);
    return d.message ? std::string() : d.error;
}

} // namespace tumblix
