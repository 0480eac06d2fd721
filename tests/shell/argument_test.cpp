// The client started on a server's address: the argument lands in the address field as if
// pasted there, and Connect! sends the connect request to it.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "net/protocol.h"
#include "shell/form.h"
#include "shell_fixture.h"

namespace {

TEST(AddressOfArgument, TakesOffOnlyALeadingVorlenScheme) {
  struct {
    std::string Argument, Address;
  } const cases[] = {
      {"vorlen://10.0.0.7:10667", "10.0.0.7:10667"},
      {"VorLen://10.0.0.7:10667", "10.0.0.7:10667"},  // a scheme has no case
      {"10.0.0.7:10667", "10.0.0.7:10667"},
      {"vorlen://", ""},
      {"vorlen:/10.0.0.7", "vorlen:/10.0.0.7"},
      {"x vorlen://10.0.0.7:1", "x vorlen://10.0.0.7:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressOfArgument(c.Argument), c.Address) << c.Argument;
}

TEST_F(TShell, TheArgumentFillsTheAddressFieldThroughItsLengthAndFilter) {
  struct {
    std::vector<std::string> Args;
    std::string Field;
  } const cases[] = {
      {{}, "127.0.0.1:10666"},  // no argument: the field as on every start
      {{"10.0.0.7:10667"}, "10.0.0.7:10667"},
      // The Join link of a server list, with the slash a browser may leave at its end.
      {{"vorlen://10.0.0.7:10667/"}, "10.0.0.7:10667"},
      // The scheme does not count against the field's 21 characters.
      {{"vorlen://123.123.123.123:10666"}, "123.123.123.123:10666"},
      // A name: cut to 21 characters, then its letters dropped, as a paste would be.
      {{"game.example.org:10666"}, "..:1066"},
      {{"10.0.0.7:1", "10.0.0.8:2"}, "10.0.0.7:1"},  // only the first
  };
  for (const auto& c : cases) {
    MakeForm();
    RunGuarded(FormCreate);
    ASSERT_FALSE(form->StartFailed);
    form->Timer1->stop();
    std::vector<std::string> args = {"vorlen"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    TakeAddressArgument(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(form->Edit1->text().toStdString(), c.Field) << args.back();
    EXPECT_EQ(ConnState, csIdle) << "the argument alone connects nowhere";
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TShell, ConnectSendsTheConnectRequestToTheArgumentsAddress) {
  // The server's stand-in: a socket on loopback with a port the system picks.
  const int server = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
  const uint16_t port = ntohs(a.sin_port);

  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  form->Timer1->stop();
  std::string program = "vorlen", link = "vorlen://127.0.0.1:" + std::to_string(port);
  char* argv[] = {program.data(), link.data()};
  TakeAddressArgument(2, argv);
  EXPECT_EQ(form->Edit1->text().toStdString(), "127.0.0.1:" + std::to_string(port));

  form->SpeedButton1->click();
  EXPECT_EQ(ServerHost, "127.0.0.1");
  EXPECT_EQ(ServerPort, port);
  Timer1Timer();
  char buf[2048];
  const ssize_t n = recv(server, buf, sizeof buf, MSG_DONTWAIT);
  close(server);
  ASSERT_GT(n, 0) << "no datagram reached the argument's address";
  EXPECT_EQ(static_cast<uint8_t>(buf[0]), msgConnect);
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
