#include "zeb/util/URI.h"
#include "tests/support/Heap.h"
#include "tests/support/UriEngine.h"
#include "zeb/util/UriScan.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using Util::URI;

std::string Std(CString const& text) { return {text.Cstr(), text.Size()}; }
CString View(std::string const& text) { return {text.data(), text.size()}; }
std::string Angled(CString const& text) { return "<" + Std(text) + ">"; }

std::string Parts(URI const& uri) {
    return Angled(uri.Scheme()) + Angled(uri.Authority()) + Angled(uri.Path()) + Angled(uri.Query()) +
           Angled(uri.Fragment());
}

std::string Parse(std::string const& text) {
    URI uri("old", "o", "l", "d", "!");
    bool valid = true;
    EXPECT_TRUE(uri.Parse(View(text), valid));
    EXPECT_TRUE(valid || Parts(uri) == "<old><o><l><d><!>") << text;
    return valid ? Parts(uri) : "no";
}

std::string Authority(std::string const& text) {
    URI const uri("", View(text), "", "", "");
    String parts[4];
    for (String& part : parts)
        EXPECT_TRUE(part.Assign("old"));
    bool valid = true;
    EXPECT_TRUE(uri.ParseAuthority(parts[0], parts[1], parts[2], parts[3], valid));
    auto const all = Angled(parts[0]) + Angled(parts[1]) + Angled(parts[2]) + Angled(parts[3]);
    EXPECT_TRUE(valid || all == "<old><old><old><old>") << text;
    return valid ? all : "no";
}

std::string ScanAuthority(std::string const& text) {
    Util::AuthorityParts parts;
    if (Util::ScanAuthority(View(text), parts) == Util::AuthorityParts::NEITHER) return "no";
    return Angled(parts.user) + Angled(parts.password) + Angled(parts.host) + Angled(parts.port) +
           (parts.bracketed ? " bracketed" : "");
}

struct RowT {
    std::string text;
    char const* parts;
};

RowT const URIS[] = {
    {"", "<><><><><>"},
    {"http://u:p@h:80/a/b?c=d&e#f", "<http><u:p@h:80></a/b><c=d&e><f>"},
    {"mailto:a@b", "<mailto><><a@b><><>"},
    {"//h", "<><h><><><>"},
    {"s:////x", "<s><><//x><><>"},
    {"/a:b//c", "<><></a:b//c><><>"},
    {"a/b:c", "<><><a/b:c><><>"},
    {":a", "<><><:a><><>"},
    {"::", "<><><::><><>"},
    {"a:b:c", "<a><><b:c><><>"},
    {"?#", "<><><><><>"},
    {"a?b?c#d#e?f", "<><><a><b?c><d#e?f>"},
    {"#?", "<><><><><?>"},
    {"http://[::1]:8080", "<http><[::1]:8080><><><>"},
    {"%zz\xFF:\x01", "<%zz\xFF><><\x01><><>"},
    {" ht\ttp:/ /h\n/\va\f?\r q # f ", "<http><h></a><q><f>"},
    {" \t", "<><><><><>"},
    {std::string("a:\0b", 4), "no"},
    {std::string("a \0", 3), "no"},
};

std::string const LONGEST = "0123:4567:89ab:cdef:0123:4567:89AB:CDEF"; // 39 characters

RowT const AUTHORITIES[] = {
    {"", "<><><><>"},
    {"user:secret@[fe80::1]:8080", "<user><secret><fe80::1><8080>"},
    {"u@h", "<u><><h><>"},
    {"u:@h:1", "<u><><h><1>"},
    {"@h", "<><><h><>"},
    {"u@", "<><><u@><>"},
    {"@", "<><><@><>"},
    {"a@b:c@d", "<a@b><c><d><>"},
    {"a@b@c", "<a><><b@c><>"},
    {"a:b@c@d:5", "<a><b><c@d><5>"},
    {"h:65536", "<><><h><65536>"},
    {"h:123456", "<><><h:123456><>"},
    {"h:", "<><><h:><>"},
    {"h:1x", "<><><h:1x><>"},
    {":80", "no"},
    {":u@h", "no"},
    {"%41%2f:%3A+@%68%6f", "<A/><:+><ho><>"},
    {"%4:x@h", "no"},
    {"u:%@h", "no"},
    {"h%zz", "no"},
    {"a:b:%zz", "<><><a:b:%zz><>"}, // as it stands
    {"[::1]", "<><><::1><>"},
    {"[:\\1]", "<><><:\\1><>"}, // a backslash passes in an address without a login
    {"u@[:\\1]", "<><><u@[:\\1]><>"},
    {"[::]", "<><><[::]><>"},
    {"[::g]:1", "<><><[::g]:1><>"},
    {"[" + LONGEST + "]:1", "<><><0123:4567:89ab:cdef:0123:4567:89AB:CDEF><1>"},
    {"[" + LONGEST + "0]", "<><><[0123:4567:89ab:cdef:0123:4567:89AB:CDEF0]><>"},
    {"a\\b", "<><><a\\b><>"},
    {"[::1]x", "<><><[::1]x><>"},
};

// One of the texts with some bytes replaced, dropped or added, or nothing but random ones.
template<class Table>
std::string Mutation(Table const& table, std::mt19937& random) {
    static std::string const ALPHABET = "abAF09gZ::://@@[]?##%\\\xFF\x01";
    std::string text = random() % 4 == 0 ? "" : table[random() % std::size(table)].text;
    for (unsigned count = random() % 8; count != 0; --count) {
        char const c = ALPHABET[random() % ALPHABET.size()];
        unsigned long const pos = random() % (text.size() + 1);
        unsigned const way = random() % 3;
        if (way == 0 || pos == text.size())
            text.insert(pos, 1, c);
        else if (way == 1)
            text[pos] = c;
        else
            text.erase(pos, 1);
    }
    return text;
}

TEST(Uri, TakesTextsApartAndJoinsThem) {
    for (auto const& [text, parts] : URIS)
        EXPECT_EQ(Parse(text), parts) << text;
    for (char const* text : {"http://u@h:1/p?q#f", "/p?q", "s:p", "#f"}) {
        URI uri;
        String joined;
        bool valid = false;
        ASSERT_TRUE(uri.Parse(text, valid) && valid && uri.Get(joined));
        EXPECT_EQ(Std(joined), text);
    }
}

TEST(Uri, TakesAuthoritiesApart) {
    for (auto const& [text, parts] : AUTHORITIES)
        EXPECT_EQ(Authority(text), parts) << text;
}

TEST(Uri, ScannersDoAsTheRegularExpressionsDo) {
    std::mt19937 random(3986);
    for (auto const& row : AUTHORITIES)
        ASSERT_EQ(ScanAuthority(row.text), UriEngine::Authority(row.text)) << row.text;
    EXPECT_EQ(ScanAuthority({"a\0:b", 4}), UriEngine::Authority({"a\0:b", 4}));
    for (unsigned i = 0; i < 20000; ++i) {
        std::string const uri = Mutation(URIS, random);
        std::string const authority = Mutation(AUTHORITIES, random);
        std::string dense = uri;
        std::erase_if(dense, [](unsigned char c) { return isspace(c); });
        ASSERT_EQ(Parse(uri), UriEngine::Uri(dense)) << uri;
        ASSERT_EQ(ScanAuthority(authority), UriEngine::Authority(authority)) << authority;
    }
}

TEST(Uri, ComposesAuthorities) {
    struct {
        char const *user, *password, *host, *port, *text;
    } const rows[] = {
        {"u", "p", "h", "1", "u:p@h:1"},
        {"u", "", "h", "", "u@h"},
        {"", "p", "h", "", "h"},
        {"a@:", "/ +", "h\xC3\xA4", "", "a%40%3A:%2F%20%2B@h%C3%A4"},
        {"u", "", "fe80::1", "80", "u@[fe80::1]:80"},
        {"", "", "1.2.3.4", "", "1.2.3.4"},
        {"", "", "20010db8000000000000000000000001", "", "20010db8000000000000000000000001"},
        {"", "", "", "80", ":80"},
        {"", "", "", "", ""},
    };
    for (auto const& row : rows) {
        URI uri("s", "old", "p", "q", "f");
        ASSERT_TRUE(uri.SetAuthority(row.user, row.password, row.host, row.port));
        EXPECT_EQ(Parts(uri), "<s><" + std::string(row.text) + "><p><q><f>");
    }
}

TEST(Uri, IsCopiedSwappedAndCompared) {
    URI const one("a", "b", "c", "d", "e");
    URI two;
    AutoPtr<URI, StdDeleter> parsed;
    bool valid = false;
    EXPECT_FALSE(one == two);
    EXPECT_TRUE(two.Assign(one) && one == two && two.Valid());
    for (char const* other : {"A://bc?d#e", "a://Bc?d#e", "a://b/c?d#e", "a://bc?D#e", "a://bc?d#E"}) {
        EXPECT_TRUE(URI::Parse(other, parsed, valid) && valid);
        EXPECT_FALSE(*parsed == one) << other;
    }
    EXPECT_TRUE(URI::Parse(CString("\0", 1), parsed, valid));
    EXPECT_FALSE(valid);
    parsed->Swap(two);
    EXPECT_EQ(Parts(two), "<a><bc><><d><E>");
    URI const moved(std::move(*parsed));
    EXPECT_TRUE(moved == one && *parsed == URI());
}

TEST(Uri, EncodesAndDecodes) {
    std::string all, encoded;
    for (int c = 0; c < 256; ++c) {
        char hex[4];
        snprintf(hex, sizeof hex, "%%%02X", c);
        bool const plain = c < 0x80 && (isalnum(c) || strchr("-_.~", c)) && c != 0;
        all += static_cast<char>(c);
        encoded += plain ? std::string(1, static_cast<char>(c)) : hex;
    }
    String text;
    ASSERT_TRUE(URI::Encode(URI::ENCODE_URI, View(all), text));
    EXPECT_EQ(Std(text), encoded);
    ASSERT_TRUE(URI::Encode(URI::ENCODE_FORM, View(all), text));
    EXPECT_EQ(Std(text), encoded.replace(encoded.find("%20"), 3, "+"));
    struct {
        char const *text, *uri, *form;
        bool valid;
    } const rows[] = {
        {"", "", "", true},          {"a+%2b%2B", "a+++", "a ++", true},
        {"%zz", "?", "?", false},    {"%4z1%41", "?1A", "?1A", false},
        {"a%4", "a?", "a?", false},  {"%", "?", "?", false},
        {"%%41", "?1", "?1", false}, {"+%C3%a4", "+\xC3\xA4", " \xC3\xA4", true},
    };
    for (auto const& row : rows) {
        for (auto mode : {URI::ENCODE_URI, URI::ENCODE_FORM}) {
            bool valid = !row.valid;
            ASSERT_TRUE(URI::Decode(mode, row.text, text, valid));
            EXPECT_EQ(Std(text), mode == URI::ENCODE_URI ? row.uri : row.form);
            EXPECT_EQ(valid, row.valid) << row.text;
        }
    }
    std::mt19937 random(39);
    for (unsigned i = 0; i < 2000; ++i) {
        std::string plain(random() % 40, ' ');
        for (char& c : plain)
            c = static_cast<char>(random() % 3 == 0 ? ' ' : random());
        auto const mode = static_cast<URI::EncodeT>(i % 2);
        bool valid = false;
        ASSERT_TRUE(URI::Encode(mode, View(plain), text) && URI::Decode(mode, text, text, valid) && valid);
        ASSERT_EQ(Std(text), plain);
    }
}

TEST(Uri, StaysAsItIsWithoutMemory) {
    ForEveryAllocation([](Heap& heap) {
        URI const source("scheme", "user:secret@host%2d:80", "/path", "query", "fragment");
        URI uri("a", "b", "c", "d", "e");
        URI split("a", "b", "c", "d", "e");
        AutoPtr<URI, StdDeleter> made;
        String parts[4], text, encoded, decoded;
        bool valid[4] = {};
        ASSERT_TRUE(text.Assign("old") && encoded.Assign("old") && decoded.Assign("old"));
        heap.Arm();
        bool const ok[] = {
            uri.Assign(source),
            split.Parse("s://a/ p?q#f", valid[0]),
            URI::Parse("s:p", made, valid[1]),
            source.ParseAuthority(parts[0], parts[1], parts[2], parts[3], valid[2]),
            source.Get(text),
            URI::Encode(URI::ENCODE_URI, "a b", encoded),
            URI::Decode(URI::ENCODE_FORM, "a+b", decoded, valid[3]),
        };
        URI const built("scheme", "authority", "path", "query", "fragment");
        heap.Disarm();
        EXPECT_EQ(heap.Fired(),
                  !(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5] && ok[6] && built.Valid()));
        EXPECT_EQ(Parts(uri), ok[0] ? Parts(source) : "<a><b><c><d><e>");
        EXPECT_EQ(Parts(split), ok[1] ? "<s><a></p><q><f>" : "<a><b><c><d><e>");
        EXPECT_EQ(made.Ptr() != nullptr, ok[2]);
        EXPECT_EQ(Std(parts[0]) + Std(parts[1]) + Std(parts[2]) + Std(parts[3]),
                  ok[3] ? "usersecrethost-80" : "");
        EXPECT_EQ(Std(text), ok[4] ? "scheme://user:secret@host%2d:80/path?query#fragment" : "old");
        EXPECT_EQ(Std(encoded), ok[5] ? "a%20b" : "old");
        EXPECT_EQ(Std(decoded), ok[6] ? "a b" : "old");
        bool const done[] = {ok[1], ok[2], ok[3], ok[6]};
        EXPECT_TRUE(std::equal(done, done + 4, valid));
        EXPECT_EQ(Parts(built), built.Valid() ? "<scheme><authority><path><query><fragment>" : "<><><><><>");
    });
    ForEveryAllocation([](Heap& heap) {
        URI uri("a", "b", "c", "d", "e");
        heap.Arm();
        bool const ok = uri.SetAuthority("user", "secret", "::1", "80");
        heap.Disarm();
        EXPECT_EQ(ok, !heap.Fired());
        EXPECT_EQ(Std(uri.Authority()), ok ? "user:secret@[::1]:80" : "b");
    });
}

} // namespace
