// Two small HTTP servers on 127.0.0.1 for the tests of the update check: one that answers
// every request with a fixed response, and one that accepts and never answers.
#ifndef TESTS_DOMAIN_HTTP_TEST_SERVER_H
#define TESTS_DOMAIN_HTTP_TEST_SERVER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace http_test {

// A listening socket on a free port of 127.0.0.1; -1 (and a test failure) when none.
inline int Listen(int* port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "the test server cannot listen";
        return listener;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

// Answers every request with one fixed response and remembers the request lines.
class HttpServer {
  public:
    explicit HttpServer(std::string response) : response_(std::move(response)) {
        listener_ = Listen(&port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HttpServer() {
        shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
        if (thread_.joinable()) {
            thread_.join();
        }
        close(listener_);
    }

    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> RequestLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requestLines_;
    }

  private:
    void Serve() {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            std::string request;
            char block[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = read(connection, block, sizeof block);
                if (got <= 0) {
                    break;
                }
                request.append(block, static_cast<size_t>(got));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requestLines_.push_back(request.substr(0, request.find("\r\n")));
            }
            size_t sent = 0;
            while (sent < response_.size()) {
                const ssize_t put =
                    write(connection, response_.data() + sent, response_.size() - sent);
                if (put <= 0) {
                    break;
                }
                sent += static_cast<size_t>(put);
            }
            close(connection);
        }
    }

    std::string response_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requestLines_;
};

// Accepts connections and never answers, holding them open until it goes.
class SilentServer {
  public:
    SilentServer() {
        listener_ = Listen(&port_);
        thread_ = std::thread([this] {
            for (;;) {
                const int connection = accept(listener_, nullptr, nullptr);
                if (connection < 0) {
                    return;
                }
                ++accepted;
                std::lock_guard<std::mutex> lock(mutex_);
                held_.push_back(connection);
            }
        });
    }
    ~SilentServer() {
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int connection : held_) {
            close(connection);
        }
        close(listener_);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::atomic<int> accepted{0};

  private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int> held_;
};

}  // namespace http_test

#endif
