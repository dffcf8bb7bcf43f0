#include "zeb/text/URI.h"

#include "fuzz/UriEngine.h"
#include "tests/core/Rig.h"
#include "zeb/text/UriScanImpl.h"

namespace {

using Util::URI;

template<class... T>
std::string Joined(T const&... parts) {
    return (... + (std::string(parts.Cstr(), parts.Size()) + "|"));
}

std::string Parts(URI const& uri) { return Joined(uri.Scheme(), uri.Authority(), uri.Path(), uri.Query(), uri.Fragment()); }

std::string Parse(std::string const& text) {
    URI uri("old", "o", "l", "d", "!");
    bool valid = true;
    EXPECT_TRUE(uri.Parse(View(text), valid) && (valid || Parts(uri) == "old|o|l|d|!|"));
    return valid ? Parts(uri) : "no";
}

std::string ScanAuthority(std::string const& text) {
    Util::AuthorityParts parts;
    if (Util::ScanAuthority(View(text), parts) == Util::AuthorityParts::NEITHER) return "no";
    return Joined(parts.user, parts.password, parts.host, parts.port) + (parts.bracketed ? "[]" : "");
}

// URIs and authorities, of which all are tried as both, with "$" between them.
std::string const TEXTS =
    "$http://u:p@h:80/a/b?c=d&e#f$mailto:a@b$//h$s:////x$/a:b//c$a/b:c$:a$::$a:b:c$?#$a?b?c#d#e?f$#?$\t"
    "http://[::1]:8080$%zz\xFF:\x01$ ht\ttp:/ /h\n/\va\f?\r q # f $u:p@[fe80::1]:8080$u@h$u:@h:1$@h$u@$@$"
    "a@b:c@d$a@b@c$a:b@c@d:5$h:65536$h:123456$h:$h:1x$:u@h$a:b:%zz$[:\\1]$u@[:\\1]$[::]$[::g]:1$a\\b$"
    "[::1]x$u@[abc]:1$[0123:4567:89ab:cdef:0123:4567:89AB:CDEF]:1$[0123:4567:89ab:cdef:0123:4567:89AB:CDEF0]"
    "$";

// One of the texts, or nothing, with some bytes put in, replaced or taken out.
std::string Mutation(std::mt19937& random) {
    constexpr char ALPHABET[] = "abAF09gZ::://@@[]?##%\\ \xFF\x01";
    std::size_t const start = TEXTS.find('$', random() % (TEXTS.size() - 1)) + 1;
    std::string text = random() % 4 == 0 ? "" : TEXTS.substr(start, TEXTS.find('$', start) - start);
    for (unsigned count = random() % 8; count != 0; --count) {
        std::string const piece(random() % 3 == 0 ? 0 : 1, ALPHABET[random() % sizeof(ALPHABET)]);
        text.replace(random() % (text.size() + 1), random() % 2, piece);
    }
    return text;
}

TEST(Uri, ScannersDoAsTheRegularExpressionsDo) {
    std::mt19937 random(3986);
    for (unsigned i = 0; i < 10000; ++i) {
        std::string const text = Mutation(random);
        std::string dense = text;
        std::erase_if(dense, [](unsigned char c) { return isspace(c); });
        ASSERT_EQ(Parse(text), UriEngine::Uri(dense)) << text;
        ASSERT_EQ(ScanAuthority(text), UriEngine::Authority(text)) << text;
    }
}

TEST(Uri, TakesAuthoritiesApartAndComposesThem) {
    std::tuple<char const*, char const*, char const*> const rows[] = {
        // clang-format off
        {"user:se+cret@[fe80::1]:8080", "user|se+cret|fe80::1|8080|", "user:se%2Bcret@[fe80::1]:8080"},
        {"%41%20:%3A@%68%20%c3%a4", "A |:|h \xC3\xA4||", "A%20:%3A@h%20%C3%A4"}, {"", "||||", ""},
        {"fe80::1:x", "||fe80::1:x||", "fe80%3A%3A1%3Ax"}, {"fe80%3a%3a1", "||fe80::1||", "[fe80::1]"},
        {"u:@20010db8000000000000000000000001", "u||20010db8000000000000000000000001||", "u@20010db8000000000000000000000001"},
        {"a:b:%zz", "||a:b:%zz||", "a%3Ab%3A%25zz"}, // no known form: as it stands
        {":80", "old|old|old|old|", nullptr},   {"%4:x@h", "old|old|old|old|", nullptr},
        {"u:%@h", "old|old|old|old|", nullptr}, {"h%zz", "old|old|old|old|", nullptr}};
    // clang-format on
    for (auto const& [authority, parts, composed] : rows) {
        URI uri("s", authority, "p", "q", "f");
        String part[4], text;
        for (String& old : part) ASSERT_TRUE(old.Assign("old"));
        bool valid = false;
        ASSERT_TRUE(uri.ParseAuthority(part[0], part[1], part[2], part[3], valid));
        EXPECT_EQ(Joined(part[0], part[1], part[2], part[3]), parts);
        ASSERT_EQ(valid, composed != nullptr) << authority;
        if (!valid) continue;
        ASSERT_TRUE(uri.SetAuthority(part[0], part[1], part[2], part[3]) && uri.Get(text));
        EXPECT_EQ(Joined(text), std::string(authority[0] ? "s://" : "s:") + composed + "p?q#f|");
    }
    URI dropped, nul;
    ASSERT_TRUE(dropped.SetAuthority("", "dropped", "h", "1") && nul.SetAuthority("", "", CString("::1\0x", 5), ""));
    EXPECT_EQ(Parts(dropped) + Parts(nul), "|h:1|||||%3A%3A1%00x||||");
}

TEST(Uri, IsCopiedSwappedAndCompared) {
    URI const one("a", "b", "c", "d", "e");
    for (unsigned i = 0; i < 5; ++i) {
        char const* part[] = {"a", "b", "c", "d", "e"};
        part[i] = "x";
        URI two, other(part[0], part[1], part[2], part[3], part[4]);
        EXPECT_TRUE(two.Assign(one) && two == one && two.Valid() && other != one);
        two.Swap(other);
        URI const moved(std::move(two));
        EXPECT_TRUE(other == one && moved != one && two == URI());
    }
    AutoPtr<URI, StdDeleter> made;
    bool valid = true;
    EXPECT_TRUE(URI::Parse(CString("a\0", 2), made, valid) && !valid && !made);
}

TEST(Uri, EncodesAndDecodes) {
    std::mt19937 random(39);
    String text;
    bool valid = false;
    for (auto mode : {URI::ENCODE_URI, URI::ENCODE_FORM}) {
        for (int c = 0; c < 256; ++c) {
            char expected[4] = {static_cast<char>(c)};
            bool const plain = c != 0 && strchr("-_.~", c) != nullptr;
            if (!plain && (c > 127 || !isalnum(c))) snprintf(expected, sizeof expected, "%%%02X", c);
            ASSERT_TRUE(URI::Encode(mode, CString(std::string(1, char(c)).c_str(), 1), text));
            EXPECT_STREQ(text.Cstr(), mode == URI::ENCODE_FORM && c == ' ' ? "+" : expected);
        }
        for (unsigned i = 0; i < 2000; ++i) {
            std::string const plain = Mutation(random);
            ASSERT_TRUE(URI::Encode(mode, View(plain), text) && URI::Decode(mode, text, text, valid) && valid);
            ASSERT_EQ(Joined(text), plain + "|");
        }
    }
    char const* const rows[][3] = {{"a+%2b%2B+%c3%A4", "a++++\xC3\xA4", "a ++ \xC3\xA4"}, // clang-format off
                                   {"%zz", "?"}, {"%4z1%41", "?1A"}, {"a%4", "a?"}, {"%", "?"}, {"%%41", "?1"}};
    // clang-format on
    for (auto const& [escaped, uri, form] : rows) {
        EXPECT_TRUE(URI::Decode(URI::ENCODE_URI, escaped, text, valid) && text == uri && valid == !!form);
        EXPECT_TRUE(URI::Decode(URI::ENCODE_FORM, escaped, text, valid) && text == (form ? form : uri));
    }
}

TEST(Uri, StaysAsItIsWithoutMemory) {
    std::string const padding(2000, ' '); // more than the stack takes
    ForEveryAllocation([&padding](Heap& heap) {
        URI const source("scheme", "user:secret@host%2d:80", "/path", "query", "fragment");
        URI uri("a", "b", "c", "d", "e"), split("a", "b", "c", "d", "e"), set("", "b", "", "", "");
        AutoPtr<URI, StdDeleter> made;
        String part[4], text, encoded, decoded;
        bool valid[4] = {};
        heap.Arm();
        bool const ok[] = {// clang-format off
            uri.Assign(source), split.Parse(View("s://a/ p?q#f" + padding), valid[0]), URI::Parse("s:p", made, valid[1]),
            source.ParseAuthority(part[0], part[1], part[2], part[3], valid[2]), source.Get(text),
            URI::Encode(URI::ENCODE_URI, "a b", encoded), URI::Decode(URI::ENCODE_FORM, View("a+b" + padding), decoded, valid[3]),
            set.SetAuthority("user", "secret", "::1", "80")};
        // clang-format on
        URI swapped("scheme", "authority", "path", "query", "fragment"), built;
        heap.Disarm();
        built.Swap(swapped);
        EXPECT_TRUE(swapped.Valid() && swapped == URI());
        EXPECT_EQ(heap.Fired(), !(built.Valid() && std::all_of(ok, std::end(ok), [](bool done) { return done; })));
        EXPECT_EQ(Parts(uri) + Parts(split), (ok[0] ? Parts(source) : "a|b|c|d|e|") + (ok[1] ? "s|a|/p|q|f|" : "a|b|c|d|e|"));
        EXPECT_EQ(Joined(part[0], part[1], part[2], part[3]), ok[3] ? "user|secret|host-|80|" : "||||");
        EXPECT_EQ(Joined(text), ok[4] ? "scheme://user:secret@host%2d:80/path?query#fragment|" : "|");
        EXPECT_EQ(Joined(encoded, decoded), (ok[5] ? "a%20b|" : "|") + (ok[6] ? "a b" + padding + "|" : "|"));
        EXPECT_EQ(Parts(set), ok[7] ? "|user:secret@[::1]:80||||" : "|b||||");
        EXPECT_THAT(valid, testing::ElementsAre(ok[1], ok[2], ok[3], ok[6]));
        EXPECT_EQ(Parts(built), built.Valid() ? "scheme|authority|path|query|fragment|" : "|||||");
        EXPECT_EQ(made.Ptr() != nullptr, ok[2]);
        EXPECT_TRUE(built.Parse("s:p", valid[0]) && built.Valid());
    });
}

} // namespace
