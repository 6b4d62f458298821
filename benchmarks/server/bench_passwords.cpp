// What one login costs the server in password hashing: verifying a hash made with today's
// parameters, and one made with libsodium's INTERACTIVE set (64 MiB) that older accounts hold.
#include "security/passwords.h"

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <string>

namespace {

const std::string kPassword = "correct horse battery";

void BM_VerifyToday(benchmark::State& state)
{
    const domivo::server::Argon2idHasher hasher;
    const std::string hash = hasher.hash(kPassword);
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher.verify(hash, kPassword));
}
BENCHMARK(BM_VerifyToday)->Unit(benchmark::kMillisecond);

void BM_VerifyInteractive(benchmark::State& state)
{
    const domivo::server::Argon2idHasher hasher;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, kPassword.data(), kPassword.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        state.SkipWithError("out of memory");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher.verify(hash, kPassword));
}
BENCHMARK(BM_VerifyInteractive)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
