/*
 * Checks that every algorithm behind DigestState produces the right text digest. Results are
 * compared with a table of known answers on four inputs and with CRC check values, and each text
 * is checked for its width and lower case. The same digest must come out however the input is cut
 * into update calls. hash_whole, one update then finish, is the reference the split tests compare
 * against. The last two tests check the detail CRC-8 and byte-sum routines: the fast paths against
 * a bitwise definition and against each other.
 */
#include "hasher/digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "digest_impl.h"
#include "hasher/catalogue.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

using testing::pattern_bytes;

// Maps the input names used by KNOWN_ANSWERS to their bytes; any name other than the three literal
// ones yields the pattern bytes.
std::string input_named(std::string_view name) {
  if (name == "empty") {
    return "";
  }
  if (name == "abc") {
    return "abc";
  }
  if (name == "fox") {
    return "The quick brown fox jumps over the lazy dog";
  }
  // 200,003 bytes is not a multiple of any power-of-two block, so every digest ends on a partial
  // block.
  return pattern_bytes(200'003);  // "pattern"
}

// Creates a state, feeds all bytes in one update and finishes; value() expects creation to succeed
// for every catalogued algorithm.
HashResult hash_whole(HashAlgorithm algorithm, std::string_view bytes) {
  auto state = DigestState::create(algorithm).value();
  state.update(bytes);
  // finish is called on an rvalue, so the state is consumed and not used after this.
  return std::move(state).finish();
}

// One row of the known-answer table: algorithm key, input name, expected lowercase hex digest and
// the tool it came from.
struct KnownAnswer {
  const char* key;
  const char* input;
  const char* digest;
  const char* source;  // the independent tool that computed `digest`
};

// Inputs: "empty"; "abc"; "fox" = The quick brown fox jumps over the lazy dog; "pattern" =
// 200,003 bytes, byte i = (7i + i/251) mod 256. Each digest was computed by the tool named beside
// it, run on a file holding the input.
const KnownAnswer KNOWN_ANSWERS[] = {
    {"sha224", "empty", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
     "coreutils sha224sum"},
    {"sha256", "empty", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "coreutils sha256sum"},
    {"sha384", "empty",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b"
     "95b",
     "coreutils sha384sum"},
    {"sha512", "empty",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877ee"
     "c2f63b931bd47417a81a538327af927da3e",
     "coreutils sha512sum"},
    {"sha3256", "empty", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
     "rhash --sha3-256"},
    {"sha3512", "empty",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac"
     "558f500199d95b6d3e301758586281dcd26",
     "python3 hashlib.sha3_512"},
    {"blake2b512", "empty",
     "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb"
     "04b903a685b1448b755d56f701afe9be2ce",
     "coreutils b2sum"},
    {"blake2s256", "empty", "69217a3079908094e11121d042354a7c1f55b6482ca1a51e1b250dfd1ed0eef9",
     "python3 hashlib.blake2s"},
    {"blake3", "empty", "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262",
     "b3sum"},
    {"md4", "empty", "31d6cfe0d16ae931b73c59d7e0c089c0", "rhash --md4"},
    {"md5", "empty", "d41d8cd98f00b204e9800998ecf8427e", "coreutils md5sum"},
    {"sha1", "empty", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "coreutils sha1sum"},
    {"ripemd160", "empty", "9c1185a5c5e9fc54612808977ee8f548b2258d31", "rhash --ripemd160"},
    {"crc1", "empty", "00", "python3 sum() % 256"},
    {"crc8", "empty", "00", "python3-crcmod crc-8"},
    {"crc16", "empty", "0000", "python3-crcmod crc-16"},
    {"crc24", "empty", "b704ce", "python3-crcmod crc-24"},
    {"crc32", "empty", "00000000", "rhash --crc32"},
    {"xxh364", "empty", "2d06800538d394c2", "xxhsum -H3"},
    {"sha3224", "empty", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
     "rhash --sha3-224"},
    {"sha3384", "empty",
     "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f"
     "004",
     "rhash --sha3-384"},
    {"sha512224", "empty", "6ed0dd02806fa89e25de060c19d3ac86cabb87d6a0ddd05c333b84f4",
     "openssl dgst -sha512-224"},
    {"sha512256", "empty", "c672b8d1ef56ed28ab87c3622c5114069bdd3ad7b8f9737498d0c01ecef0967a",
     "openssl dgst -sha512-256"},
    {"blake2b160", "empty", "3345524abf6bbe1809449224b5972c41790b6cf2", "coreutils b2sum -l 160"},
    {"blake2b256", "empty", "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8",
     "coreutils b2sum -l 256"},
    {"blake2b384", "empty",
     "b32811423377f52d7862286ee1a72ee540524380fda1724a6f25d7978c6fd3244a6caf0498812673c5e05ef583825"
     "100",
     "coreutils b2sum -l 384"},
    {"sm3", "empty", "1ab21d8355cfa17f8e61194831e81a8f22bec8c728fefb747ed035eb5082aa2b",
     "coreutils cksum -a sm3"},
    {"xxh32", "empty", "02cc5d05", "xxhsum -H0"},
    {"xxh64", "empty", "ef46db3751d8e999", "xxhsum -H1"},
    {"xxh128", "empty", "99aa06d3014798d86001c324468d497f", "xxhsum -H2"},
    {"crc32c", "empty", "00000000", "rhash --crc32c"},
    {"cksum", "empty", "ffffffff", "coreutils cksum, in hexadecimal"},
    {"bsdsum", "empty", "0000", "coreutils sum, in hexadecimal"},
    {"sysvsum", "empty", "0000", "coreutils sum -s, in hexadecimal"},
    {"sha224", "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
     "coreutils sha224sum"},
    {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "coreutils sha256sum"},
    {"sha384", "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c82"
     "5a7",
     "coreutils sha384sum"},
    {"sha512", "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
     "bbd454d4423643ce80e2a9ac94fa54ca49f",
     "coreutils sha512sum"},
    {"sha3256", "abc", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
     "rhash --sha3-256"},
    {"sha3512", "abc",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e39"
     "34057340b4cf408d5a56592f8274eec53f0",
     "python3 hashlib.sha3_512"},
    {"blake2b512", "abc",
     "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533c"
     "c9518d38aa8dbf1925ab92386edd4009923",
     "coreutils b2sum"},
    {"blake2s256", "abc", "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982",
     "python3 hashlib.blake2s"},
    {"blake3", "abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85", "b3sum"},
    {"md4", "abc", "a448017aaf21d8525fc10ae87aa6729d", "rhash --md4"},
    {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72", "coreutils md5sum"},
    {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "coreutils sha1sum"},
    {"ripemd160", "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", "rhash --ripemd160"},
    {"crc1", "abc", "26", "python3 sum() % 256"},
    {"crc8", "abc", "5f", "python3-crcmod crc-8"},
    {"crc16", "abc", "9738", "python3-crcmod crc-16"},
    {"crc24", "abc", "ba1c7b", "python3-crcmod crc-24"},
    {"crc32", "abc", "352441c2", "rhash --crc32"},
    {"xxh364", "abc", "78af5f94892f3950", "xxhsum -H3"},
    {"sha3224", "abc", "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
     "rhash --sha3-224"},
    {"sha3384", "abc",
     "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376"
     "d25",
     "rhash --sha3-384"},
    {"sha512224", "abc", "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa",
     "openssl dgst -sha512-224"},
    {"sha512256", "abc", "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23",
     "openssl dgst -sha512-256"},
    {"blake2b160", "abc", "384264f676f39536840523f284921cdc68b6846b", "coreutils b2sum -l 160"},
    {"blake2b256", "abc", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319",
     "coreutils b2sum -l 256"},
    {"blake2b384", "abc",
     "6f56a82c8e7ef526dfe182eb5212f7db9df1317e57815dbda46083fc30f54ee6c66ba83be64b302d7cba6ce15bb55"
     "6f4",
     "coreutils b2sum -l 384"},
    {"sm3", "abc", "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0",
     "coreutils cksum -a sm3"},
    {"xxh32", "abc", "32d153ff", "xxhsum -H0"},
    {"xxh64", "abc", "44bc2cf5ad770999", "xxhsum -H1"},
    {"xxh128", "abc", "06b05ab6733a618578af5f94892f3950", "xxhsum -H2"},
    {"crc32c", "abc", "364b3fb7", "rhash --crc32c"},
    {"cksum", "abc", "48aa78a2", "coreutils cksum, in hexadecimal"},
    {"bsdsum", "abc", "40ac", "coreutils sum, in hexadecimal"},
    {"sysvsum", "abc", "0126", "coreutils sum -s, in hexadecimal"},
    {"sha224", "fox", "730e109bd7a8a32b1cb9d9a09aa2325d2430587ddbc0c38bad911525",
     "coreutils sha224sum"},
    {"sha256", "fox", "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592",
     "coreutils sha256sum"},
    {"sha384", "fox",
     "ca737f1014a48f4c0b6dd43cb177b0afd9e5169367544c494011e3317dbf9a509cb1e5dc1e85a941bbee3d7f2afbc"
     "9b1",
     "coreutils sha384sum"},
    {"sha512", "fox",
     "07e547d9586f6a73f73fbac0435ed76951218fb7d0c8d788a309d785436bbb642e93a252a954f23912547d1e8a3b5"
     "ed6e1bfd7097821233fa0538f3db854fee6",
     "coreutils sha512sum"},
    {"sha3256", "fox", "69070dda01975c8c120c3aada1b282394e7f032fa9cf32f4cb2259a0897dfc04",
     "rhash --sha3-256"},
    {"sha3512", "fox",
     "01dedd5de4ef14642445ba5f5b97c15e47b9ad931326e4b0727cd94cefc44fff23f07bf543139939b49128caf436d"
     "c1bdee54fcb24023a08d9403f9b4bf0d450",
     "python3 hashlib.sha3_512"},
    {"blake2b512", "fox",
     "a8add4bdddfd93e4877d2746e62817b116364a1fa7bc148d95090bc7333b3673f82401cf7aa2e4cb1ecd90296e3f1"
     "4cb5413f8ed77be73045b13914cdcd6a918",
     "coreutils b2sum"},
    {"blake2s256", "fox", "606beeec743ccbeff6cbcdf5d5302aa855c256c29b88c8ed331ea1a6bf3c8812",
     "python3 hashlib.blake2s"},
    {"blake3", "fox", "2f1514181aadccd913abd94cfa592701a5686ab23f8df1dff1b74710febc6d4a", "b3sum"},
    {"md4", "fox", "1bee69a46ba811185c194762abaeae90", "rhash --md4"},
    {"md5", "fox", "9e107d9d372bb6826bd81d3542a419d6", "coreutils md5sum"},
    {"sha1", "fox", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", "coreutils sha1sum"},
    {"ripemd160", "fox", "37f332f68db77bd9d7edd4969571ad671cf9dd3b", "rhash --ripemd160"},
    {"crc1", "fox", "d9", "python3 sum() % 256"},
    {"crc8", "fox", "c1", "python3-crcmod crc-8"},
    {"crc16", "fox", "fcdf", "python3-crcmod crc-16"},
    {"crc24", "fox", "a2618c", "python3-crcmod crc-24"},
    {"crc32", "fox", "414fa339", "rhash --crc32"},
    {"xxh364", "fox", "ce7d19a5418fb365", "xxhsum -H3"},
    {"sha3224", "fox", "d15dadceaa4d5d7bb3b48f446421d542e08ad8887305e28d58335795",
     "rhash --sha3-224"},
    {"sha3384", "fox",
     "7063465e08a93bce31cd89d2e3ca8f602498696e253592ed26f07bf7e703cf328581e1471a7ba7ab119b1a9ebdf8b"
     "e41",
     "rhash --sha3-384"},
    {"sha512224", "fox", "944cd2847fb54558d4775db0485a50003111c8e5daa63fe722c6aa37",
     "openssl dgst -sha512-224"},
    {"sha512256", "fox", "dd9d67b371519c339ed8dbd25af90e976a1eeefd4ad3d889005e532fc5bef04d",
     "openssl dgst -sha512-256"},
    {"blake2b160", "fox", "3c523ed102ab45a37d54f5610d5a983162fde84f", "coreutils b2sum -l 160"},
    {"blake2b256", "fox", "01718cec35cd3d796dd00020e0bfecb473ad23457d063b75eff29c0ffa2e58a9",
     "coreutils b2sum -l 256"},
    {"blake2b384", "fox",
     "b7c81b228b6bd912930e8f0b5387989691c1cee1e65aade4da3b86a3c9f678fc8018f6ed9e2906720c8d2a3aeda9c"
     "03d",
     "coreutils b2sum -l 384"},
    {"sm3", "fox", "5fdfe814b8573ca021983970fc79b2218c9570369b4859684e2e4c3fc76cb8ea",
     "coreutils cksum -a sm3"},
    {"xxh32", "fox", "e85ea4de", "xxhsum -H0"},
    {"xxh64", "fox", "0b242d361fda71bc", "xxhsum -H1"},
    {"xxh128", "fox", "ddd650205ca3e7fa24a1cc2e3a8a7651", "xxhsum -H2"},
    {"crc32c", "fox", "22620404", "rhash --crc32c"},
    {"cksum", "fox", "7bab9ce8", "coreutils cksum, in hexadecimal"},
    {"bsdsum", "fox", "c56e", "coreutils sum, in hexadecimal"},
    {"sysvsum", "fox", "0fd9", "coreutils sum -s, in hexadecimal"},
    {"sha224", "pattern", "27b8f36cb6afe8ac685957f0f4bda2432be14cf7bd479545943dad92",
     "coreutils sha224sum"},
    {"sha256", "pattern", "cd1dcb79259b75230238e1b143d907dca40396fa0cc5edf3656e7aefe7785606",
     "coreutils sha256sum"},
    {"sha384", "pattern",
     "c1d44bdfc138d97f131fbd6e93d5d1b9b70b1c933022e48bc91d2d88f4655f868332c4e6fc18040f6f75c71924c31"
     "77b",
     "coreutils sha384sum"},
    {"sha512", "pattern",
     "22a68c67828db71396e7ecaef037341865b3760ec71b28e35e29fc22676a260b854687e0cd94f9893d7299985cf4f"
     "6688e9f37da6cad8439829d9db6d0930c3d",
     "coreutils sha512sum"},
    {"sha3256", "pattern", "d583a9ef12397d02a3a2aa5ce8825057f6e6a98924b79b85a6f17587d0c1dea6",
     "rhash --sha3-256"},
    {"sha3512", "pattern",
     "444fde607877b37cdf8ec9918ffcc86a9435ed0282dc514b27c863ce7588f01b2c40c7ffdf2a01618fbb0c76395e9"
     "5b0ac21ef973f24fbc1854030e4d3ac3c12",
     "python3 hashlib.sha3_512"},
    {"blake2b512", "pattern",
     "49a81d5279d6644893e827feeef67d3ec8cd528e8c1e61cb635ce3f8a6ad0c870529add0821c9e3a0d478db14c08e"
     "5ce40e3bff846216bfc359cd45c1bc284da",
     "coreutils b2sum"},
    {"blake2s256", "pattern", "deb7987937434ae92d39be5ed249522c745753bc9efee29c0655ed1500dd7c00",
     "python3 hashlib.blake2s"},
    {"blake3", "pattern", "a4197b921adbadcf0dc2fc426d8c401a1522aa836e218c39367719dc044df8b8",
     "b3sum"},
    {"md4", "pattern", "015d564da2fa2dbbd2362a8ac30766b4", "rhash --md4"},
    {"md5", "pattern", "bab06f20a23b0a1f333d6159c9581af7", "coreutils md5sum"},
    {"sha1", "pattern", "13f54d31e4b8fbd06904f7be81cb8f3e4d0bf739", "coreutils sha1sum"},
    {"ripemd160", "pattern", "3b4329f3f4a1148375bd438b7e834f0cd256a96c", "rhash --ripemd160"},
    {"crc1", "pattern", "b7", "python3 sum() % 256"},
    {"crc8", "pattern", "62", "python3-crcmod crc-8"},
    {"crc16", "pattern", "5dc9", "python3-crcmod crc-16"},
    {"crc24", "pattern", "144ca3", "python3-crcmod crc-24"},
    {"crc32", "pattern", "ed4bb11e", "rhash --crc32"},
    {"xxh364", "pattern", "8bc639eea793a5ae", "xxhsum -H3"},
    {"sha3224", "pattern", "ddb8f316299417c9e0ae7e092fb170be90929dcaa173ce09d9c1ba61",
     "rhash --sha3-224"},
    {"sha3384", "pattern",
     "44e00e5d634f7958d7d0eb887d82c91f43813f531522c5188da92afe9cc2df7c3e0a890714e7ae2970448f837ead7"
     "b07",
     "rhash --sha3-384"},
    {"sha512224", "pattern", "546037a01ee47396b35a455e6b96cc7548e74b46ee1b275ccf080ab1",
     "openssl dgst -sha512-224"},
    {"sha512256", "pattern", "03d85803218a6b45c362ce0eec9a7f5f5d5b2241ff52ea6feb7a26f9d815ed50",
     "openssl dgst -sha512-256"},
    {"blake2b160", "pattern", "bfb4de1cd287d316715c8ff2abc9dcd94e57c3a6", "coreutils b2sum -l 160"},
    {"blake2b256", "pattern", "ac53b04b05c292f406e0b05e8586edcea825b5ef60879530bdfc862a4f33edda",
     "coreutils b2sum -l 256"},
    {"blake2b384", "pattern",
     "711594fa5811b45454ef963ad8c4427c6c7e837d0797d0153f6777f4e13762137ad86f9b9008aae723bed9948e3a3"
     "711",
     "coreutils b2sum -l 384"},
    {"sm3", "pattern", "82d60a2dbedf078cb52b02de677449d9621e8993d31be874d3818666b9e17670",
     "coreutils cksum -a sm3"},
    {"xxh32", "pattern", "7adc5a06", "xxhsum -H0"},
    {"xxh64", "pattern", "7dadfba1b2e2b8f3", "xxhsum -H1"},
    {"xxh128", "pattern", "336e75fb17b4589c8bc639eea793a5ae", "xxhsum -H2"},
    {"crc32c", "pattern", "6acb2eb7", "rhash --crc32c"},
    {"cksum", "pattern", "04980aaf", "coreutils cksum, in hexadecimal"},
    {"bsdsum", "pattern", "8aba", "coreutils sum, in hexadecimal"},
    {"sysvsum", "pattern", "193c", "coreutils sum -s, in hexadecimal"},
};

// The key is resolved through the catalogue, so each row also checks that its key exists there;
// ASSERT stops the test on an unknown key rather than hashing with no algorithm.
TEST(DigestState, MatchesIndependentToolsOnKnownInputs) {
  for (const auto& answer : KNOWN_ANSWERS) {
    SCOPED_TRACE(std::string(answer.key) + " of " + answer.input + " (" + answer.source + ")");
    const auto algorithm = algorithm_from_key(answer.key);
    ASSERT_TRUE(algorithm.has_value());
    const HashResult result = hash_whole(*algorithm, input_named(answer.input));
    EXPECT_EQ(result.hash, answer.digest);
    // The type text of a result is the algorithm's display name, not its key.
    EXPECT_EQ(result.type, algorithm_info(*algorithm).display_name);
  }
}

// Four inputs per algorithm, so the table must hold exactly four times the catalogue size; a
// missing or extra row changes the count.
TEST(DigestState, KnownAnswerTableCoversEveryAlgorithmOnEveryInput) {
  EXPECT_EQ(std::size(KNOWN_ANSWERS), ALGORITHM_COUNT * 4);
}

// Hashes the nine ASCII bytes 123456789, the standard check input, for every CRC and sum in the
// catalogue.
TEST(DigestState, CrcsGiveTheirCatalogueCheckValues) {
  struct Case {
    HashAlgorithm algorithm;
    const char* check;
  };

  // Check values of the CRC catalogue: the CRC of the ASCII text 123456789. cksum's adds the
  // length (930766865 by cksum), and sum's checksums are 53615 (sum) and 477 (sum -s).
  const Case cases[] = {
      {HashAlgorithm::crc8, "f4"},         {HashAlgorithm::crc16, "bb3d"},
      {HashAlgorithm::crc24, "21cf02"},    {HashAlgorithm::crc32, "cbf43926"},
      {HashAlgorithm::crc32c, "e3069283"}, {HashAlgorithm::cksum, "377a6011"},
      {HashAlgorithm::bsd_sum, "d16f"},    {HashAlgorithm::sysv_sum, "01dd"},
      {HashAlgorithm::crc1, "dd"},  // 0x31 + ... + 0x39 = 0x1dd
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(algorithm_info(c.algorithm).display_name);
    // The comparison is with lowercase hex text, so leading zeros count, e.g. 01dd for the
    // four-digit sum.
    EXPECT_EQ(hash_whole(c.algorithm, "123456789").hash, c.check);
  }
}

// A sum of bytes kept in 8 bits: abc is 97 + 98 + 99 = 294, and 294 - 256 = 38 = 0x26.
TEST(DigestState, ByteSumWrapsModulo256) {
  EXPECT_EQ(hash_whole(HashAlgorithm::crc1, "abc").hash, "26");
  // 256 bytes of 1 sum to 256, which wraps to exactly 0.
  EXPECT_EQ(hash_whole(HashAlgorithm::crc1, std::string(256, '\x01')).hash, "00");
  // 1000 x 255 = 255000 = 996 x 256 + 24, and 24 is 0x18.
  EXPECT_EQ(hash_whole(HashAlgorithm::crc1, std::string(1000, '\xff')).hash, "18");
}

// With no bytes fed, the result is the CRC's initial value after its final step; CRC24 is the one
// whose empty result is not zero.
TEST(DigestState, EmptyInputGivesInitialValues) {
  EXPECT_EQ(hash_whole(HashAlgorithm::crc8, "").hash, "00");
  EXPECT_EQ(hash_whole(HashAlgorithm::crc16, "").hash, "0000");
  EXPECT_EQ(hash_whole(HashAlgorithm::crc24, "").hash, "b704ce");
  EXPECT_EQ(hash_whole(HashAlgorithm::crc32, "").hash, "00000000");
}

// For every algorithm and three inputs, the text must have the catalogue's hex_digits and hold
// only 0-9 and a-f.
TEST(DigestState, EveryTextHasTheTableWidthInLowerCase) {
  for (const auto& info : catalogue()) {
    // 70,000 bytes is more than one 64 KiB piece, so the length is also checked after more than
    // one piece.
    for (const auto& input : {std::string(), std::string("abc"), pattern_bytes(70'000)}) {
      const HashResult result = hash_whole(info.algorithm, input);
      SCOPED_TRACE(result.type);
      EXPECT_EQ(result.hash.size(), info.hex_digits);
      EXPECT_EQ(result.hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
  }
}

// Every digest must give the same result however the input is cut: whole, byte by byte, and in odd
// pieces that straddle the 64 KiB piece and 2 MiB buffer boundaries (block-buffering bugs and
// vector-path tails show up exactly there).
TEST(DigestState, AnySplitOfTheInputGivesTheSameDigest) {
  // 2 MiB plus 70,001 bytes, so the input crosses the 2 MiB buffer boundary and ends on an odd
  // remainder.
  const std::string big = pattern_bytes(2 * 1024 * 1024 + 70'001);
  const std::string small = pattern_bytes(3'001);
  const std::vector<std::size_t> odd_pieces = {
      1, 63, 64, 65, 127, 4'097, 65'535, 65'536, 65'537, 131'071, 2'097'151, 2'097'152, 2'097'153};
  for (const auto& info : catalogue()) {
    SCOPED_TRACE(info.display_name);
    const HashResult whole_small = hash_whole(info.algorithm, small);
    auto bytewise = DigestState::create(info.algorithm).value();
    // One byte per update, each followed by an empty update; the empty calls must leave the state
    // unchanged.
    for (char c : small) {
      bytewise.update(&c, 1);
      bytewise.update("", 0);
    }
    EXPECT_EQ(std::move(bytewise).finish(), whole_small);

    const HashResult whole_big = hash_whole(info.algorithm, big);
    for (std::size_t piece : odd_pieces) {
      SCOPED_TRACE(piece);
      auto state = DigestState::create(info.algorithm).value();
      // Feeds the big input in fixed-size pieces; std::min trims the last piece to whatever is
      // left.
      for (std::size_t offset = 0; offset < big.size(); offset += piece) {
        state.update(big.data() + offset, std::min(piece, big.size() - offset));
      }
      EXPECT_EQ(std::move(state).finish(), whole_big);
    }
  }
}

// Compares detail::crc8_smbus_update and detail::byte_sum_update with a plain bitwise reference at
// every length from 0 to 300.
TEST(Checksums, Crc8AndByteSumAgreeWithBitwiseDefinitionsAtEveryTailLength) {
  // Bitwise reference written from the parameters (poly 0x07, init 0, no reflection), so the
  // table-driven and vectorised paths are checked at every remainder length.
  const std::string data = pattern_bytes(300);
  // Every length is recomputed from scratch, so each length is checked on its own and a failing
  // one is reported by the streamed length.
  for (std::size_t length = 0; length <= data.size(); ++length) {
    // The reference starts at 0, matching the start value passed to both routines.
    std::uint8_t crc = 0;
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
      crc ^= static_cast<std::uint8_t>(data[i]);
      for (int bit = 0; bit < 8; ++bit) {
        // Shift left one bit and, if the top bit fell out, XOR with the polynomial 0x07; eight
        // rounds consume one byte.
        crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
      }
      sum += static_cast<std::uint8_t>(data[i]);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    ASSERT_EQ(detail::crc8_smbus_update(0, bytes, length), crc) << length;
    // The reference sum is truncated to 8 bits, because the routine returns one byte.
    ASSERT_EQ(detail::byte_sum_update(0, bytes, length), static_cast<std::uint8_t>(sum)) << length;
  }
}

// The carry-less fold takes 64 bytes a round and 16 after that, and hands the rest to the tables:
// every length up to a few rounds, every alignment and a running CRC must come out as the tables
// give them.
TEST(Checksums, Crc8FoldAgreesWithTheTablesAtEveryLengthAlignmentAndStart) {
  // Skips, rather than fails, on a processor without carry-less multiplication, where the fold
  // path cannot run.
  if (!detail::crc8_fold_supported()) {
    GTEST_SKIP() << "this processor has no carry-less multiplication";
  }
  const std::string data = pattern_bytes(1'000'000);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  // Three start values, including 0 and 0xff, so a running CRC carried in from earlier data is
  // folded correctly, not just a fresh one.
  for (std::uint8_t start : {0x00, 0x5a, 0xff}) {
    // Offsets 0 to 15 move the start across every alignment of a 16-byte lane.
    for (std::size_t offset = 0; offset < 16; ++offset) {
      // Lengths up to 300 cover several rounds and every tail, e.g. 300 = 4 x 64 + 2 x 16 + 12
      // bytes left for the tables.
      for (std::size_t length = 0; length <= 300; ++length) {
        ASSERT_EQ(detail::crc8_smbus_fold(start, bytes + offset, length),
                  detail::crc8_smbus_table(start, bytes + offset, length))
            << "start " << int{start} << ", offset " << offset << ", length " << length;
      }
    }
    // A near-megabyte run from an unaligned offset checks that many fold rounds in a row still
    // agree with the tables.
    EXPECT_EQ(detail::crc8_smbus_fold(start, bytes + 3, data.size() - 3),
              detail::crc8_smbus_table(start, bytes + 3, data.size() - 3));
  }
}

}  // namespace
}  // namespace tarnvell::hasher
