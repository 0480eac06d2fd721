// servers.json: valid JSON whatever the servers call themselves, sorted by players, and
// cacheable: an ETag that changes with the list, 304 for a fresh copy, gzip when asked.
#include <zlib.h>

#include "http.h"
#include "master_fixture.h"

using namespace mtest;

namespace {

std::string Gunzip(const std::string& in) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  std::string out;
  char buf[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "(not gzip)";
}

// Each byte of a name reads back as the character of that code (U+0000..U+00FF).
std::string AsLatin1Utf8(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    uint8_t c = uint8_t(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST(List, HostileNamesLeaveTheDocumentValidJson) {
  TMaster master;
  std::string name = std::string("\"},{\"address\":\"6.6.6.6:1\\\x01\x7f\xff\xc3(</script>\0z", 40);
  TFakeServer fake(amRight, "127.0.0.1", name.substr(0, 32), 2);
  fake.Status.Map = "map\n\"\\";
  fake.Status.List[1].Name = std::string("\x00\x1b[31m\xe2\x80", 8);
  fake.Status.List[0].Name = "</script><b>&amp;";
  fake.Start();
  TReply r = Http("POST", master.Url("/register"), PortBody(fake.Port));
  ASSERT_EQ(r.Status, 200) << r.Body;
  ASSERT_FALSE(r.Json().is_discarded()) << r.Body;
  EXPECT_EQ(r.Json()["name"], AsLatin1Utf8(name.substr(0, 32)));

  TReply got = Http("GET", master.Url("/servers.json"));
  std::string doc = got.Body;
  for (char c : doc) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(uint8_t(c));
  // Nothing in it reads as markup, should the document be put inside a page's script, or
  // a browser be asked to show a reply: no <, > or &, and no guessing at the type.
  for (const std::string& text : {doc, r.Body})
    EXPECT_EQ(text.find_first_of("<>&"), std::string::npos) << text;
  EXPECT_EQ(got.Header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
  json list = json::parse(doc, nullptr, false);
  ASSERT_FALSE(list.is_discarded()) << doc;
  ASSERT_EQ(list["count"], 1);
  ASSERT_EQ(list["servers"].size(), 1u);
  const json& s = list["servers"][0];
  EXPECT_EQ(s["address"], "127.0.0.1:" + std::to_string(fake.Port));
  EXPECT_EQ(s["name"], AsLatin1Utf8(name.substr(0, 32)));
  EXPECT_EQ(s["map"], "map\n\"\\");
  EXPECT_EQ(s["player_list"][1]["name"], AsLatin1Utf8(fake.Status.List[1].Name));
  EXPECT_EQ(s["player_list"][0]["name"], "</script><b>&amp;");
}

// An answer may hold names of 255 bytes and a player list as long as its datagram allows:
// what is listed keeps to the game's own sizes, so that no one server can make the list
// many times longer than servers of the game make it.
TEST(List, AnAnswerIsKeptToTheGamesSizes) {
  TMaster master;
  TFakeServer fake(amRight, "127.0.0.1", std::string(255, '\xff'), 200);
  fake.Status.Map = std::string(255, 'm');
  for (TStatusPlayer& p : fake.Status.List) p.Name.clear();
  fake.Status.List[0].Name = std::string(255, 'n');
  fake.Start();
  TReply r = Http("POST", master.Url("/register"), PortBody(fake.Port));
  ASSERT_EQ(r.Status, 200) << r.Body;
  EXPECT_EQ(r.Json()["name"], AsLatin1Utf8(std::string(32, '\xff')));
  json list = ServerList(master);
  ASSERT_EQ(list["count"], 1);
  const json& s = list["servers"][0];
  EXPECT_EQ(s["name"], AsLatin1Utf8(std::string(32, '\xff')));
  EXPECT_EQ(s["map"], std::string(32, 'm'));
  ASSERT_EQ(s["player_list"].size(), 32u);
  EXPECT_EQ(s["player_list"][0]["name"], std::string(32, 'n'));
  EXPECT_EQ(s["players"], 200);  // the count is the answer's own
}

TEST(List, SortedByPlayers) {
  TMaster master({"--per-address-rate", "100"});
  TFakeServer few(amRight, "127.0.0.1", "few", 1), many(amRight, "127.0.0.1", "many", 9),
      none(amRight, "127.0.0.1", "none", 0);
  for (TFakeServer* f : {&few, &many, &none}) {
    f->Start();
    ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(f->Port)).Status, 200);
  }
  json list = ServerList(master);
  ASSERT_EQ(list["count"], 3);
  EXPECT_EQ(list["servers"][0]["name"], "many");
  EXPECT_EQ(list["servers"][1]["name"], "few");
  EXPECT_EQ(list["servers"][2]["name"], "none");
}

TEST(List, ETagAndGzipLetACacheServeIt) {
  TMaster master({"--per-address-rate", "100"});
  TFakeServer a(amRight, "127.0.0.1", "a", 3), b(amRight, "127.0.0.1", "b", 1);
  a.Start();
  b.Start();
  ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(a.Port)).Status, 200);

  TReply plain = Http("GET", master.Url("/servers.json"));
  ASSERT_EQ(plain.Status, 200);
  std::string tag = plain.Header("ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_NE(plain.Header("Cache-Control").find("max-age=10"), std::string::npos);
  EXPECT_EQ(plain.Header("Content-Encoding"), "");
  EXPECT_EQ(plain.Header("Content-Type"), "application/json");

  TReply again = Http("GET", master.Url("/servers.json"), "", {"If-None-Match: " + tag});
  EXPECT_EQ(again.Status, 304);
  EXPECT_EQ(again.Body, "");
  EXPECT_EQ(again.Header("ETag"), tag);

  TReply zipped = Http("GET", master.Url("/servers.json"), "", {"Accept-Encoding: gzip, br"});
  ASSERT_EQ(zipped.Status, 200);
  EXPECT_EQ(zipped.Header("Content-Encoding"), "gzip");
  EXPECT_NE(zipped.Header("Vary").find("Accept-Encoding"), std::string::npos);
  EXPECT_NE(zipped.Header("ETag"), tag);  // another representation, another tag
  EXPECT_EQ(Gunzip(zipped.Body), plain.Body);
  EXPECT_EQ(Http("GET", master.Url("/servers.json"), "",
                 {"Accept-Encoding: gzip", "If-None-Match: " + zipped.Header("ETag")})
                .Status,
            304);
  EXPECT_EQ(Http("GET", master.Url("/servers.json"), "", {"Accept-Encoding: gzip;q=0"})
                .Header("Content-Encoding"),
            "");

  // A new server makes a new document: the old tag no longer matches.
  ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(b.Port)).Status, 200);
  TReply changed = Http("GET", master.Url("/servers.json"), "", {"If-None-Match: " + tag});
  EXPECT_EQ(changed.Status, 200);
  EXPECT_NE(changed.Header("ETag"), tag);
  EXPECT_EQ(changed.Json()["count"], 2);
}

TEST(List, AcceptEncodingIsReadAsTheHeaderMeansIt) {
  struct {
    const char* Header;
    bool Gzip;
  } cases[] = {{nullptr, false},           {"", false},          {"gzip", true},
               {"deflate, gzip", true},    {"GZIP", true},      {"gzip;q=0", false},
               {"gzip; q=0.000", false},   {"gzip;q=0.5", true}, {"x-gzip", true},
               {"br, deflate", false},     {"gzipx", false},     {"identity, gzip ; q=1", true}};
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.Header), c.Gzip) << (c.Header ? c.Header : "null");
}

TEST(List, ThePageIsServedWithNothingFromElsewhere) {
  TMaster master;
  TReply page = Http("GET", master.Url("/"));
  ASSERT_EQ(page.Status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page.Header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  EXPECT_NE(page.Body.find("servers.json"), std::string::npos);
  // No script, style, font or picture comes from another place, and no markup is built
  // from the list's text.
  for (const char* absent : {"http://", "https://", "src=", "@import", "innerHTML", "outerHTML",
                             "insertAdjacentHTML", "document.write"})
    EXPECT_EQ(page.Body.find(absent), std::string::npos) << absent;
  EXPECT_EQ(Http("HEAD", master.Url("/")).Status, 200);
}

}  // namespace
