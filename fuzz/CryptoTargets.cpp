// AES decryption in every mode with damaged ciphertexts, padding, modes and
// key lengths, and base64 decoding.
//
// An AES input is a header and the ciphertext:
//   byte 0 mode, byte 1 padding (both signed), byte 2 key length, byte 3
//   where the first update ends (a share of the ciphertext), bytes 4-35 the
//   key, 36-51 the iv, then the ciphertext. Missing header bytes are zero.
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "core/base/Base64.h"
#include "core/crypto/Aes.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace fuzz {
namespace {

constexpr size_t kHeader = 52;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

struct AesInput {
    int32_t mode = 0;
    int32_t padding = 0;
    size_t keyLength = 0;
    size_t split = 0;  // bytes of the data that the first update takes
    std::array<uint8_t, 256> key{};  // room for any declared length
    std::array<uint8_t, 16> iv{};
    std::string_view data;
};

AesInput ParseAesInput(std::string_view input) {
    std::string head(input.substr(0, kHeader));
    head.resize(kHeader, '\0');
    AesInput in;
    in.mode = static_cast<int8_t>(head[0]);
    in.padding = static_cast<int8_t>(head[1]);
    in.keyLength = static_cast<uint8_t>(head[2]);
    std::memcpy(in.key.data(), head.data() + 4, 32);
    std::memcpy(in.iv.data(), head.data() + 36, 16);
    in.data = input.size() > kHeader ? input.substr(kHeader) : std::string_view();
    in.split = in.data.size() * static_cast<uint8_t>(head[3]) / 255;
    return in;
}

bool ValidMode(int32_t mode) { return mode >= AesModeEcb && mode <= AesModeCfb; }
bool ValidPadding(int32_t padding) { return padding == AesPaddingNone || padding == AesPaddingPkcs7; }
bool ValidKeyLength(size_t length) { return length == 16 || length == 24 || length == 32; }

// One pass through the context API in two updates and the final step.
// Checks what each step may write; `out` gets what was written.
uint32_t Transform(bool encrypt, const AesInput& in, std::string_view data, size_t split, std::string& out) {
    out.clear();
    AesContext context;
    AesSetup(in.mode, in.padding, in.iv.data(), &context);
    const bool decryptKey = !encrypt && (in.mode == AesModeEcb || in.mode == AesModeCbc);
    uint32_t status = decryptKey ? AesSetDecryptKey(in.key.data(), in.keyLength, &context)
                                 : AesSetEncryptKey(in.key.data(), in.keyLength, &context);
    if (status != AesOk) return status;
    (void)AesStart(&context);
    // Each update may write its input and 16 bytes, the final 16.
    const size_t room = data.size() + 48;
    std::vector<uint8_t> buffer(room + kGuard, kGuardByte);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    auto update = encrypt ? AesEncryptUpdate : AesDecryptUpdate;
    size_t total = 0;
    size_t written = 0;
    status = update(&context, bytes, split, buffer.data(), &written);
    Check(written <= split + 16, "an update wrote more than its input and 16 bytes");
    total += written;
    if (status == AesOk) {
        status = update(&context, bytes + split, data.size() - split, buffer.data() + total, &written);
        Check(written <= data.size() - split + 16, "an update wrote more than its input and 16 bytes");
        total += written;
    }
    if (status == AesOk) {
        status = (encrypt ? AesEncryptFinal : AesDecryptFinal)(&context, buffer.data() + total, &written);
        Check(written <= 16, "the final step wrote more than 16 bytes");
        total += written;
    }
    for (size_t i = room; i < buffer.size(); ++i) Check(buffer[i] == kGuardByte, "AES wrote past its output buffer");
    out.assign(reinterpret_cast<const char*>(buffer.data()), total);
    return status;
}

void RunAes(std::string_view input) {
    const AesInput in = ParseAesInput(input);
    std::string plain;
    const uint32_t status = Transform(false, in, in.data, in.split, plain);
    if (!ValidKeyLength(in.keyLength)) {
        Check(status == AesErrorKeyLength, "a key of a wrong length was not refused");
    } else if (!ValidMode(in.mode)) {
        Check(status == AesErrorArgument, "a mode outside the enum was not refused");
    } else if (!ValidPadding(in.padding)) {
        Check(status != AesOk || in.data.empty(), "a padding value outside the enum was accepted");
    } else {
        Check(plain.size() <= in.data.size(), "decryption gave more bytes than the ciphertext");
        // The damaged bytes as plaintext must come back through encryption
        // and decryption, split at other places.
        std::string cipher;
        const size_t split = in.data.size() - in.split;
        if (Transform(true, in, in.data, split, cipher) == AesOk) {
            std::string again;
            Check(Transform(false, in, cipher, in.split * cipher.size() / (in.data.size() + 1), again) == AesOk &&
                      again == in.data,
                  "decrypting what was encrypted did not give the plaintext back");
        }
    }

    // The whole-buffer calls of the statistics bodies (AES-128, ECB, PKCS#7).
    const auto* bytes = reinterpret_cast<const uint8_t*>(in.data.data());
    uint8_t* output = nullptr;
    size_t length = 0;
    if (AesDecryptBuffer(bytes, in.data.size(), &output, &length, in.key.data()) == 0) {
        const std::unique_ptr<uint8_t, decltype(&std::free)> owned(output, &std::free);
        Check(length <= in.data.size() && output[length] == 0 && output[length + 1] == 0,
              "a decrypted buffer is longer than its ciphertext or lacks its two closing zeros");
    }
    if (AesEncryptBuffer(bytes, in.data.size(), &output, &length, in.key.data()) == 0) {
        const std::unique_ptr<uint8_t, decltype(&std::free)> cipher(output, &std::free);
        uint8_t* back = nullptr;
        size_t backLength = 0;
        Check(AesDecryptBuffer(cipher.get(), length, &back, &backLength, in.key.data()) == 0,
              "an encrypted buffer did not decrypt");
        const std::unique_ptr<uint8_t, decltype(&std::free)> plainAgain(back, &std::free);
        Check(backLength == in.data.size() && std::memcmp(back, bytes, backLength) == 0,
              "a buffer did not survive encryption and decryption");
    }
}

// Ciphertexts made by our own encryption: every mode, padding and key
// length, over texts around the block size.
std::vector<Seed> AesSeeds() {
    std::vector<Seed> seeds;
    for (int32_t mode = AesModeEcb; mode <= AesModeCfb; ++mode) {
        for (int32_t padding : {AesPaddingNone, AesPaddingPkcs7}) {
            for (size_t keyLength : {16, 24, 32}) {
                for (size_t length : {0, 1, 15, 16, 17, 32, 100}) {
                    std::string head(kHeader, '\0');
                    head[0] = static_cast<char>(mode);
                    head[1] = static_cast<char>(padding);
                    head[2] = static_cast<char>(keyLength);
                    head[3] = static_cast<char>(length * 37 % 256);
                    for (size_t i = 4; i < kHeader; ++i) head[i] = static_cast<char>(i * 7 + mode);
                    std::string text(length, '\0');
                    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
                    const AesInput in = ParseAesInput(head);
                    std::string cipher;
                    if (Transform(true, in, text, length / 2, cipher) == AesOk) {
                        seeds.push_back(MakeSeed(head + cipher, [](std::string_view) {
                            return std::vector<Field>{{0, FieldKind::Byte}, {1, FieldKind::Byte},
                                                      {2, FieldKind::Byte}, {3, FieldKind::Byte}};
                        }));
                    }
                }
            }
        }
    }
    return seeds;
}

// The service keys the program decodes, and encodings of the seed
// pictures and of short texts (every padding length).
std::vector<Seed> Base64Seeds() {
    std::vector<Seed> seeds;
    const std::string keys = ReadFileBytes(SourcePath(L"language/service-keys.dev.txt"));
    for (size_t at = 0; at < keys.size();) {
        size_t end = keys.find('\n', at);
        if (end == std::string::npos) end = keys.size();
        const std::string line = keys.substr(at, end - at);
        if (const size_t equals = line.find('='); equals != std::string::npos && line[0] != '#') {
            seeds.push_back(MakeSeed(line.substr(equals + 1), nullptr));
        }
        at = end + 1;
    }
    for (const std::wstring& path : FilesIn(SourcePath(L"fuzz/seeds/pictures"), L"*.png")) {
        seeds.push_back(MakeSeed(Base64Encode(ReadFileBytes(path)), nullptr));
    }
    const std::string text = "Snipvera cuts out";
    for (size_t length = 1; length <= 6; ++length) seeds.push_back(MakeSeed(Base64Encode(text.substr(0, length)), nullptr));
    return seeds;
}

void RunBase64(std::string_view input) {
    const std::string text(input);
    const std::string decoded = Base64Decode(text);
    Check(decoded.size() <= text.size() / 4 * 3 + 2, "decoding gave more bytes than the text holds");
    const std::string encoded = Base64Encode(text);
    Check(encoded.size() == (text.size() + 2) / 3 * 4, "the encoding has the wrong length");
    Check(Base64Decode(encoded) == text, "decoding the encoded bytes did not give them back");
}

}  // namespace

const Target kAesTarget{
    "aes",
    "AES decryption (every mode, padding and key length; two updates and the final step) and the whole-buffer calls",
    2000000,
    AesSeeds,
    nullptr,
    RunAes,
};

const Target kBase64Target{
    "base64",
    "base64 decoding, and encoding with a round trip",
    2000000,
    Base64Seeds,
    nullptr,
    RunBase64,
};

}  // namespace fuzz
