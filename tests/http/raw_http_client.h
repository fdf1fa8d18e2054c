#pragma once
// A client on a bare socket, for what a library client will not send: a head
// or body cut short, bytes that are not UTF-8, a connection held open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kelunord::testing {

inline int Connect(int port, std::chrono::seconds timeout = std::chrono::seconds(10),
                   in_addr_t address = htonl(INADDR_LOOPBACK)) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = address;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  timeval tv{static_cast<time_t>(timeout.count()), 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return s;
}

inline bool SendAll(int s, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

struct Answer {
  int code = 0;  // 0: closed or timed out without an answer
  std::string head, body;
};

// One answer off the connection: the head, then Content-Length bytes.
inline Answer ReadAnswer(int s) {
  std::string data;
  char buf[8192];
  size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) return {};
    data.append(buf, static_cast<size_t>(n));
  }
  Answer a;
  a.head = data.substr(0, headEnd);
  if (a.head.rfind("HTTP/1.", 0) != 0 || a.head.size() < 12) return {};
  a.code = std::atoi(a.head.c_str() + 9);
  size_t length = 0;
  for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "})
    if (size_t at = a.head.find(name); at != std::string::npos) length = std::stoul(a.head.substr(at + std::strlen(name)));
  a.body = data.substr(headEnd + 4);
  while (a.body.size() < length) {
    ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    a.body.append(buf, static_cast<size_t>(n));
  }
  return a;
}

// Sends a request on a connection of its own and reads the answer.
inline Answer Exchange(int port, const std::string& request) {
  int s = Connect(port);
  if (s < 0) return {};
  SendAll(s, request);
  Answer a = ReadAnswer(s);
  close(s);
  return a;
}

}  // namespace kelunord::testing
