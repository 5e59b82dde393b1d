#include "net/Protocol.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tumblix {

using nlohmann::json;

namespace {

// ---------------------------------------------------------------- names

template <typename T> struct Tag;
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
#undef TUMBLIX_TAG

// ---------------------------------------------------------------- encoding

// Float arrays travel packed: little-endian IEEE 754 singles in one MessagePack bin.
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
float GetFloat(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

json F3(const Vector3& v) {
    return json::array({v.x, v.y, v.z});
}
json F4(const Quaternion& q) {
    return json::array({q.x, q.y, q.z, q.w});
}

struct ValueToJson {
    json operator()(int32_t v) const { return v; }
    json operator()(bool v) const { return v; }
    json operator()(float v) const { return v; }
    json operator()(const std::string& v) const { return v; }
    json operator()(const std::vector<int32_t>& v) const { return v; }
    json operator()(const std::vector<bool>& v) const {
        json a = json::array();
        for (bool b : v)
            a.push_back(b);
        return a;
    }
    json operator()(const std::vector<float>& v) const {
        std::vector<uint8_t> b;
        b.reserve(4 * v.size());
        for (float f : v)
            PutFloat(b, f);
        return json::binary(std::move(b));
    }
    json operator()(const std::vector<std::string>& v) const { return v; }
    json operator()(const std::vector<Vector3>& v) const {
        std::vector<uint8_t> b;
        b.reserve(12 * v.size());
        for (const auto& p : v) {
            PutFloat(b, p.x);
            PutFloat(b, p.y);
            PutFloat(b, p.z);
        }
        return json::binary(std::move(b));
    }
};

json ValueJson(const PropertyValue& v) {
    return json::array({v.index(), std::visit(ValueToJson{}, v)});
}

json PropsJson(const Properties& props) {
    json o = json::object();
    for (const auto& [k, v] : props)
        o[k] = ValueJson(v);
    return o;
}

json ArgsJson(const std::vector<PropertyValue>& args) {
    json a = json::array();
    for (const auto& v : args)
        a.push_back(ValueJson(v));
    return a;
}

json PlayerJson(const msg::PlayerState& p) {
    return {{"a", p.actor}, {"n", p.nick}, {"p", PropsJson(p.props)}};
}

void Fill(json& j, const msg::Hello& m) {
    j["app"] = m.appId;
    j["ver"] = m.version;
    j["n"] = m.nick;
}
void Fill(json&, const msg::JoinRandom&) {}
void Fill(json& j, const msg::CreateRoom& m) {
    j["n"] = m.name;
    j["vis"] = m.options.visible;
    j["open"] = m.options.open;
    j["max"] = m.options.maxPlayers;
}
void Fill(json& j, const msg::JoinRoom& m) {
    j["n"] = m.name;
}
void Fill(json&, const msg::LeaveRoom&) {}
void Fill(json& j, const msg::SetRoomProps& m) {
    j["p"] = PropsJson(m.props);
}
void Fill(json& j, const msg::SetPlayerProps& m) {
    j["a"] = m.actor;
    j["p"] = PropsJson(m.props);
}
void Fill(json& j, const msg::SetRoomFlags& m) {
    if (m.open) j["open"] = *m.open;
    if (m.visible) j["vis"] = *m.visible;
}
void Fill(json& j, const msg::SetMaster& m) {
    j["a"] = m.actor;
}
void Fill(json& j, const msg::Call& m) {
    j["v"] = m.view;
    j["n"] = m.name;
    j["to"] = static_cast<int>(m.target);
    if (m.target == CallTarget::One) j["a"] = m.actor;
    j["args"] = ArgsJson(m.args);
}
void Fill(json& j, const msg::CreateObject& m) {
    j["v"] = m.view;
    j["n"] = m.templateName;
    j["pos"] = F3(m.position);
    j["rot"] = F4(m.rotation);
    j["room"] = m.roomObject;
}
void Fill(json& j, const msg::LoadScene& m) {
    j["n"] = m.name;
}
void Fill(json& j, const msg::Ping& m) {
    j["c"] = m.clientMs;
}

void Fill(json& j, const msg::DestroyObject& m) {
    j["v"] = m.view;
}

void Fill(json& j, const msg::Welcome& m) {
    j["st"] = m.serverTime;
    j["on"] = m.online;
}
void Fill(json& j, const msg::Failure& m) {
    j["code"] = static_cast<int32_t>(m.code);
    j["req"] = static_cast<int>(m.request);
    j["msg"] = m.message;
}
void Fill(json& j, const msg::Joined& m) {
    j["n"] = m.room.name;
    j["open"] = m.room.open;
    j["vis"] = m.room.visible;
    j["max"] = m.room.maxPlayers;
    j["m"] = m.room.master;
    j["sc"] = m.room.scene;
    j["p"] = PropsJson(m.room.props);
    j["a"] = m.localActor;
    j["c"] = m.created;
    json players = json::array();
    for (const auto& p : m.players)
        players.push_back(PlayerJson(p));
    j["pl"] = std::move(players);
}
void Fill(json& j, const msg::PlayerEntered& m) {
    j["pl"] = PlayerJson(m.player);
}
void Fill(json& j, const msg::PlayerLeft& m) {
    j["a"] = m.actor;
}
void Fill(json& j, const msg::RoomPropsChanged& m) {
    j["s"] = m.sender;
    j["p"] = PropsJson(m.props);
}
void Fill(json& j, const msg::PlayerPropsChanged& m) {
    j["s"] = m.sender;
    j["a"] = m.actor;
    j["p"] = PropsJson(m.props);
}
void Fill(json& j, const msg::RoomFlagsChanged& m) {
    j["open"] = m.open;
    j["vis"] = m.visible;
}
void Fill(json& j, const msg::MasterSwitched& m) {
    j["a"] = m.actor;
}
void Fill(json& j, const msg::CallReceived& m) {
    j["s"] = m.sender;
    j["v"] = m.view;
    j["n"] = m.name;
    j["args"] = ArgsJson(m.args);
}
void Fill(json& j, const msg::ObjectCreated& m) {
    j["v"] = m.view;
    j["o"] = m.owner;
    j["n"] = m.templateName;
    j["pos"] = F3(m.position);
    j["rot"] = F4(m.rotation);
}
void Fill(json& j, const msg::SceneLoaded& m) {
    j["s"] = m.sender;
    j["n"] = m.name;
}
void Fill(json&, const msg::LeftRoom&) {}
void Fill(json& j, const msg::Pong& m) {
    j["c"] = m.clientMs;
    j["st"] = m.serverTime;
    j["on"] = m.online;
}

void Fill(json& j, const msg::ObjectDestroyed& m) {
    j["s"] = m.sender;
    j["v"] = m.view;
}

template <typename Variant> Bytes EncodeAny(const Variant& m) {
    return std::visit(
        [](const auto& body) {
            json j = json::object();
            j["t"] = static_cast<int>(Tag<std::decay_t<decltype(body)>>::value);
            Fill(j, body);
            return json::to_msgpack(j);
        },
        m);
}

// ---------------------------------------------------------------- decoding

// Builds the tree like nlohmann's own DOM parser but refuses deep nesting before it recurses.
class BoundedSax {
public:
    BoundedSax(json& root, int maxDepth) : dom_(root, false), maxDepth_(maxDepth) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
    bool string(std::string& v) { return dom_.string(v); }
    bool binary(json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return ++depth_ <= maxDepth_ && dom_.start_object(n); }
    bool key(std::string& k) { return dom_.key(k); }
    bool end_object() { return --depth_, dom_.end_object(); }
    bool start_array(std::size_t n) { return ++depth_ <= maxDepth_ && dom_.start_array(n); }
    bool end_array() { return --depth_, dom_.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    int depth_ = 0;
    int maxDepth_;
};

bool ValidUtf8(const std::string& s) {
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
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Names (rooms, templates, scenes, calls, keys, nicks) carry no control characters.
bool PlainName(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return ValidUtf8(s);
}

// Reads the fields of one map; the first failure is kept and every later read fails too.
class Reader {
public:
    Reader(const json& obj, std::string& error) : obj_(obj), error_(error) {}

    bool ok() const { return error_.empty(); }

    const json* Field(const char* key) {
        if (!ok()) return nullptr;
        auto it = obj_.find(key);
        if (it == obj_.end()) {
            Fail(std::string("missing field '") + key + "'");
            return nullptr;
        }
        return &*it;
    }
    bool Has(const char* key) const { return obj_.contains(key); }

    bool Int(const char* key, int32_t& out) {
        const json* f = Field(key);
        return f && ToInt32(*f, out, key);
    }
    bool Int64(const char* key, int64_t& out) {
        const json* f = Field(key);
        if (!f) return false;
        if (f->is_number_integer() && !(f->is_number_unsigned() && f->get<uint64_t>() > INT64_MAX)) {
            out = f->get<int64_t>();
            return true;
        }
        return Fail(std::string("field '") + key + "' must be an integer");
    }
    bool Bool(const char* key, bool& out) {
        const json* f = Field(key);
        if (!f) return false;
        if (!f->is_boolean()) return Fail(std::string("field '") + key + "' must be a bool");
        out = f->get<bool>();
        return true;
    }
    bool Str(const char* key, std::string& out, size_t maxBytes, bool allowEmpty) {
        const json* f = Field(key);
        if (!f) return false;
        if (!f->is_string()) return Fail(std::string("field '") + key + "' must be a string");
        const auto& s = f->get_ref<const std::string&>();
        if (s.size() > maxBytes)
            return Fail(std::string("field '") + key + "' longer than " + std::to_string(maxBytes) +
                        " bytes");
        if (!allowEmpty && s.empty()) return Fail(std::string("field '") + key + "' is empty");
        if (!PlainName(s)) return Fail(std::string("field '") + key + "' is not plain UTF-8 text");
        out = s;
        return true;
    }
    bool Vec3(const char* key, Vector3& out) {
        float f[3];
        if (!Floats(key, f, 3)) return false;
        out = Vector3(f[0], f[1], f[2]);
        return true;
    }
    bool Quat(const char* key, Quaternion& out) {
        float f[4];
        if (!Floats(key, f, 4)) return false;
        out = Quaternion(f[3], f[0], f[1], f[2]); // glm takes w first
        return true;
    }
    bool Props(const char* key, Properties& out, size_t maxCount) {
        const json* f = Field(key);
        if (!f) return false;
        if (!f->is_object()) return Fail(std::string("field '") + key + "' must be a table");
        if (f->size() > maxCount)
            return Fail("table holds " + std::to_string(f->size()) + " keys, more than " +
                        std::to_string(maxCount));
        for (auto it = f->begin(); it != f->end(); ++it) {
            const std::string& k = it.key();
            if (k.empty() || k.size() > wire::kMaxKeyBytes || !PlainName(k))
                return Fail("a property key is empty, longer than " + std::to_string(wire::kMaxKeyBytes) +
                            " bytes or not plain text");
            PropertyValue v;
            if (!Value(it.value(), v)) return Fail("property '" + k + "': " + valueError_);
            out.emplace(k, std::move(v));
        }
        return true;
    }
    bool Args(const char* key, std::vector<PropertyValue>& out) {
        const json* f = Field(key);
        if (!f) return false;
        if (!f->is_array()) return Fail(std::string("field '") + key + "' must be an array");
        if (f->size() > wire::kMaxCallArgs)
            return Fail("call has " + std::to_string(f->size()) + " arguments, more than " +
                        std::to_string(wire::kMaxCallArgs));
        out.reserve(f->size());
        for (size_t i = 0; i < f->size(); ++i) {
            PropertyValue v;
            if (!Value((*f)[i], v)) return Fail("argument " + std::to_string(i) + ": " + valueError_);
            out.push_back(std::move(v));
        }
        return true;
    }

    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    bool ToInt32(const json& j, int32_t& out, const char* what) {
        if (j.is_number_unsigned()) {
            auto u = j.get<uint64_t>();
            if (u <= static_cast<uint64_t>(INT32_MAX)) {
                out = static_cast<int32_t>(u);
                return true;
            }
        } else if (j.is_number_integer()) {
            auto s = j.get<int64_t>();
            if (s >= INT32_MIN && s <= INT32_MAX) {
                out = static_cast<int32_t>(s);
                return true;
            }
        }
        return Fail(std::string("field '") + what + "' must be a 32-bit integer");
    }

private:
    static bool FiniteFloat(const json& j, float& out) {
        if (!j.is_number_float()) return false;
        double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
        out = static_cast<float>(d);
        return true;
    }

    bool Floats(const char* key, float* out, size_t n) {
        const json* f = Field(key);
        if (!f) return false;
        if (!f->is_array() || f->size() != n)
            return Fail(std::string("field '") + key + "' must hold " + std::to_string(n) + " floats");
        for (size_t i = 0; i < n; ++i)
            if (!FiniteFloat((*f)[i], out[i]))
                return Fail(std::string("field '") + key + "' must hold finite floats");
        return true;
    }

    // A bin of packed singles, `group` floats per element, at most kMaxArrayLength elements, all finite.
    static bool Packed(const json& p, size_t group, std::vector<float>& out) {
        if (!p.is_binary() || p.get_binary().has_subtype()) return false;
        const auto& b = p.get_binary();
        const size_t stride = 4 * group;
        if (b.size() % stride != 0 || b.size() / stride > wire::kMaxArrayLength) return false;
        out.reserve(b.size() / 4);
        for (size_t i = 0; i < b.size(); i += 4) {
            const float f = GetFloat(b.data() + i);
            if (!std::isfinite(f)) return false;
            out.push_back(f);
        }
        return true;
    }

    bool ValueFail(std::string why) {
        valueError_ = std::move(why);
        return false;
    }

    bool Value(const json& j, PropertyValue& out) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number_unsigned())
            return ValueFail("a value is a [type, payload] pair");
        auto tag = j[0].get<uint64_t>();
        const json& p = j[1];
        auto elem = [&](auto check) -> bool {
            if (!p.is_array()) return false;
            if (p.size() > wire::kMaxArrayLength) return false;
            for (const auto& e : p)
                if (!check(e)) return false;
            return true;
        };
        auto isInt = [](const json& e) {
            if (e.is_number_unsigned()) return e.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
            if (e.is_number_integer()) return e.get<int64_t>() >= INT32_MIN && e.get<int64_t>() <= INT32_MAX;
            return false;
        };
        auto isString = [](const json& e) {
            return e.is_string() && e.get_ref<const std::string&>().size() <= wire::kMaxStringBytes &&
                   ValidUtf8(e.get_ref<const std::string&>());
        };
        switch (static_cast<ValueType>(tag)) {
        case ValueType::Int:
            if (!isInt(p)) return ValueFail("int payload is not a 32-bit integer");
            out = static_cast<int32_t>(p.get<int64_t>());
            return true;
        case ValueType::Bool:
            if (!p.is_boolean()) return ValueFail("bool payload is not a bool");
            out = p.get<bool>();
            return true;
        case ValueType::Float: {
            float f;
            if (!FiniteFloat(p, f)) return ValueFail("float payload is not a finite float");
            out = f;
            return true;
        }
        case ValueType::String:
            if (!isString(p)) return ValueFail("string payload is not text of at most 512 bytes");
            out = p.get<std::string>();
            return true;
        case ValueType::IntArray: {
            if (!elem(isInt)) return ValueFail("int[] payload is not an array of at most 256 integers");
            std::vector<int32_t> v;
            v.reserve(p.size());
            for (const auto& e : p)
                v.push_back(static_cast<int32_t>(e.get<int64_t>()));
            out = std::move(v);
            return true;
        }
        case ValueType::BoolArray: {
            if (!elem([](const json& e) { return e.is_boolean(); }))
                return ValueFail("bool[] payload is not an array of at most 256 bools");
            std::vector<bool> v;
            for (const auto& e : p)
                v.push_back(e.get<bool>());
            out = std::move(v);
            return true;
        }
        case ValueType::FloatArray: {
            std::vector<float> v;
            if (!Packed(p, 1, v)) return ValueFail("float[] payload is not at most 256 packed finite floats");
            out = std::move(v);
            return true;
        }
        case ValueType::StringArray: {
            if (!elem(isString)) return ValueFail("string[] payload is not an array of at most 256 texts");
            std::vector<std::string> v;
            v.reserve(p.size());
            for (const auto& e : p)
                v.push_back(e.get<std::string>());
            out = std::move(v);
            return true;
        }
        case ValueType::Vector3Array: {
            std::vector<float> f;
            if (!Packed(p, 3, f))
                return ValueFail("vector3[] payload is not at most 256 packed finite float triples");
            std::vector<Vector3> v;
            v.reserve(f.size() / 3);
            for (size_t i = 0; i < f.size(); i += 3)
                v.emplace_back(f[i], f[i + 1], f[i + 2]);
            out = std::move(v);
            return true;
        }
        }
        return ValueFail("unknown value type " + std::to_string(tag));
    }

    const json& obj_;
    std::string& error_;
    std::string valueError_;
};

bool Read(Reader& r, msg::Hello& m) {
    return r.Str("app", m.appId, wire::kMaxNameBytes, false) &&
           r.Str("ver", m.version, wire::kMaxNameBytes, false) &&
           r.Str("n", m.nick, wire::kMaxNickBytes, true);
}
bool Read(Reader&, msg::JoinRandom&) {
    return true;
}
bool Read(Reader& r, msg::CreateRoom& m) {
    return r.Str("n", m.name, wire::kMaxNameBytes, true) && r.Bool("vis", m.options.visible) &&
           r.Bool("open", m.options.open) && r.Int("max", m.options.maxPlayers) &&
           (m.options.maxPlayers >= 0 || r.Fail("max players is negative"));
}
bool Read(Reader& r, msg::JoinRoom& m) {
    return r.Str("n", m.name, wire::kMaxNameBytes, false);
}
bool Read(Reader&, msg::LeaveRoom&) {
    return true;
}
bool Read(Reader& r, msg::SetRoomProps& m) {
    return r.Props("p", m.props, wire::kMaxPropsPerWrite) && (!m.props.empty() || r.Fail("empty table"));
}
bool Read(Reader& r, msg::SetPlayerProps& m) {
    return r.Int("a", m.actor) && r.Props("p", m.props, wire::kMaxPropsPerWrite) &&
           (!m.props.empty() || r.Fail("empty table"));
}
bool Read(Reader& r, msg::SetRoomFlags& m) {
    if (r.Has("open")) {
        bool b;
        if (!r.Bool("open", b)) return false;
        m.open = b;
    }
    if (r.Has("vis")) {
        bool b;
        if (!r.Bool("vis", b)) return false;
        m.visible = b;
    }
    return m.open || m.visible || r.Fail("no flag to set");
}
bool Read(Reader& r, msg::SetMaster& m) {
    return r.Int("a", m.actor);
}
bool Read(Reader& r, msg::Call& m) {
    int32_t to = 0;
    if (!(r.Int("v", m.view) && r.Str("n", m.name, wire::kMaxNameBytes, false) && r.Int("to", to)))
        return false;
    if (to < 0 || to > static_cast<int>(CallTarget::One)) return r.Fail("unknown call target");
    m.target = static_cast<CallTarget>(to);
    if (m.target == CallTarget::One && !r.Int("a", m.actor)) return false;
    return r.Args("args", m.args);
}
bool Read(Reader& r, msg::CreateObject& m) {
    return r.Int("v", m.view) && r.Str("n", m.templateName, wire::kMaxNameBytes, false) &&
           r.Vec3("pos", m.position) && r.Quat("rot", m.rotation) && r.Bool("room", m.roomObject);
}
bool Read(Reader& r, msg::LoadScene& m) {
    return r.Str("n", m.name, wire::kMaxNameBytes, false);
}
bool Read(Reader& r, msg::Ping& m) {
    return r.Int64("c", m.clientMs);
}

bool Read(Reader& r, msg::DestroyObject& m) {
    return r.Int("v", m.view);
}

bool Read(Reader& r, msg::Welcome& m) {
    return r.Int("st", m.serverTime) && r.Int("on", m.online);
}
bool Read(Reader& r, msg::Failure& m) {
    int32_t code = 0, req = 0;
    if (!(r.Int("code", code) && r.Int("req", req) && r.Str("msg", m.message, 1024, true))) return false;
    m.code = static_cast<ErrorCode>(code);
    m.request = static_cast<MsgType>(req & 0xFF);
    return true;
}
// Tables the server sends are whole rooms or players, not single writes.
constexpr size_t kMaxStoredProps = 256;
bool ReadPlayer(Reader& outer, const json& j, msg::PlayerState& p) {
    if (!j.is_object()) return outer.Fail("a player must be a map");
    std::string error;
    Reader r(j, error);
    bool ok = r.Int("a", p.actor) && r.Str("n", p.nick, wire::kMaxNickBytes, true) &&
              r.Props("p", p.props, kMaxStoredProps);
    return ok || outer.Fail("player: " + error);
}
bool Read(Reader& r, msg::Joined& m) {
    if (!(r.Str("n", m.room.name, wire::kMaxNameBytes, false) && r.Bool("open", m.room.open) &&
          r.Bool("vis", m.room.visible) && r.Int("max", m.room.maxPlayers) && r.Int("m", m.room.master) &&
          r.Str("sc", m.room.scene, wire::kMaxNameBytes, true) &&
          r.Props("p", m.room.props, kMaxStoredProps) && r.Int("a", m.localActor) && r.Bool("c", m.created)))
        return false;
    const json* pl = r.Field("pl");
    if (!pl) return false;
    if (!pl->is_array() || pl->size() > wire::kMaxPlayersInMessage) return r.Fail("bad player list");
    for (const auto& e : *pl) {
        msg::PlayerState p;
        if (!ReadPlayer(r, e, p)) return false;
        m.players.push_back(std::move(p));
    }
    return true;
}
bool Read(Reader& r, msg::PlayerEntered& m) {
    const json* pl = r.Field("pl");
    return pl && ReadPlayer(r, *pl, m.player);
}
bool Read(Reader& r, msg::PlayerLeft& m) {
    return r.Int("a", m.actor);
}
bool Read(Reader& r, msg::RoomPropsChanged& m) {
    return r.Int("s", m.sender) && r.Props("p", m.props, wire::kMaxPropsPerWrite);
}
bool Read(Reader& r, msg::PlayerPropsChanged& m) {
    return r.Int("s", m.sender) && r.Int("a", m.actor) && r.Props("p", m.props, wire::kMaxPropsPerWrite);
}
bool Read(Reader& r, msg::RoomFlagsChanged& m) {
    return r.Bool("open", m.open) && r.Bool("vis", m.visible);
}
bool Read(Reader& r, msg::MasterSwitched& m) {
    return r.Int("a", m.actor);
}
bool Read(Reader& r, msg::CallReceived& m) {
    return r.Int("s", m.sender) && r.Int("v", m.view) && r.Str("n", m.name, wire::kMaxNameBytes, false) &&
           r.Args("args", m.args);
}
bool Read(Reader& r, msg::ObjectCreated& m) {
    return r.Int("v", m.view) && r.Int("o", m.owner) &&
           r.Str("n", m.templateName, wire::kMaxNameBytes, false) && r.Vec3("pos", m.position) &&
           r.Quat("rot", m.rotation);
}
bool Read(Reader& r, msg::SceneLoaded& m) {
    return r.Int("s", m.sender) && r.Str("n", m.name, wire::kMaxNameBytes, false);
}
bool Read(Reader&, msg::LeftRoom&) {
    return true;
}
bool Read(Reader& r, msg::Pong& m) {
    return r.Int64("c", m.clientMs) && r.Int("st", m.serverTime) && r.Int("on", m.online);
}

bool Read(Reader& r, msg::ObjectDestroyed& m) {
    return r.Int("s", m.sender) && r.Int("v", m.view);
}

template <typename Variant, size_t I = 0>
bool ReadAlternative(MsgType type, Reader& r, std::optional<Variant>& out) {
    if constexpr (I == std::variant_size_v<Variant>) {
        return r.Fail("unknown message type " + std::to_string(static_cast<int>(type)));
    } else {
        using M = std::variant_alternative_t<I, Variant>;
        if (Tag<M>::value != type) return ReadAlternative<Variant, I + 1>(type, r, out);
        M m;
        if (!Read(r, m)) return false;
        out = std::move(m);
        return true;
    }
}

template <typename Variant>
Decoded<Variant> DecodeAny(std::span<const uint8_t> bytes, size_t maxBytes, int maxDepth) {
    Decoded<Variant> d;
    if (bytes.empty()) {
        d.error = "empty packet";
        return d;
    }
    if (bytes.size() > maxBytes) {
        d.error =
            "packet of " + std::to_string(bytes.size()) + " bytes, more than " + std::to_string(maxBytes);
        return d;
    }
    json root;
    try {
        BoundedSax sax(root, maxDepth);
        if (!json::sax_parse(bytes.begin(), bytes.end(), &sax, json::input_format_t::msgpack, true)) {
            d.error = "not MessagePack, or nested too deep";
            return d;
        }
    } catch (const std::exception& e) {
        d.error = std::string("not MessagePack: ") + e.what();
        return d;
    }
    if (!root.is_object()) {
        d.error = "a message must be a map";
        return d;
    }
    Reader r(root, d.error);
    int32_t t = 0;
    if (!r.Int("t", t)) return d;
    if (t < 0 || t > 255) {
        d.error = "unknown message type " + std::to_string(t);
        return d;
    }
    auto type = static_cast<MsgType>(t);
    if (!ReadAlternative<Variant>(type, r, d.message)) {
        d.message.reset();
        if (d.error.rfind("unknown message type", 0) != 0) d.type = type;
        return d;
    }
    d.type = type;
    return d;
}

} // namespace

const char* ToString(MsgType type) {
    switch (type) {
#define N(E)                                                                                                 \
    case MsgType::E:                                                                                         \
        return #E;
        N(Unknown)
        N(Hello)
        N(JoinRandom) N(CreateRoom) N(JoinRoom) N(LeaveRoom) N(SetRoomProps) N(SetPlayerProps) N(SetRoomFlags)
            N(SetMaster) N(Call) N(CreateObject) N(LoadScene) N(Ping) N(DestroyObject) N(Welcome) N(Failure)
                N(Joined) N(PlayerEntered) N(PlayerLeft) N(RoomPropsChanged) N(PlayerPropsChanged)
                    N(RoomFlagsChanged) N(MasterSwitched) N(CallReceived) N(ObjectCreated) N(SceneLoaded)
                        N(LeftRoom) N(Pong) N(ObjectDestroyed)
#undef N
    }
    return "Unknown";
}

const char* ToString(ErrorCode code) {
    switch (code) {
#define N(E)                                                                                                 \
    case ErrorCode::E:                                                                                       \
        return #E;
        N(BadMessage)
        N(NotWelcome)
        N(VersionMismatch) N(NotInRoom) N(AlreadyInRoom) N(NoMatchFound) N(RoomNotFound) N(RoomFull)
            N(RoomClosed) N(NameTaken) N(TooManyRooms) N(NotAllowed) N(UnknownPlayer) N(UnknownView)
                N(UnknownName) N(LimitReached) N(RateLimited) N(ServerFull)
#undef N
    }
    return "Unknown";
}

MsgType TypeOf(const ClientMessage& m) {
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
    return DecodeAny<ClientMessage>(bytes, wire::kMaxClientMessageBytes, wire::kMaxClientDepth);
}
Decoded<ServerMessage> DecodeServerMessage(std::span<const uint8_t> bytes) {
    return DecodeAny<ServerMessage>(bytes, wire::kMaxServerMessageBytes, wire::kMaxServerDepth);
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
    auto d = DecodeClientMessage(b);
    return d.message ? std::string() : d.error;
}

} // namespace tumblix
