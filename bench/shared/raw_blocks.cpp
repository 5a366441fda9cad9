/*
 * Collects rows as packed bytes and writes them to Firebird through one EXECUTE BLOCK per kind of
 * write. inserir and atualizar find or build the kind with tipo, and adicionar encodes the row
 * into the kind's current part. A pack is executed when its parts are full, when enviar() is
 * called, or in the destructor. Prepared statements sit in a map shared by the whole process and
 * outlive each Blocos, so liberar has to run while the attachment is still open. The encoding in
 * adicionar and the decoding in the block's text must change together.
 */
#include "shared/raw_blocks.h"

#include <ibase.h>

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace bench {

using namespace Firebird;

namespace {

constexpr int kPartes = 8;
// Must not exceed the VARCHAR(32000) declared in the block. Eight parts make at most 256,000 bytes
// per execution.
constexpr std::size_t kBytesPorParte = 32000;
// The block tests for this same value as 65535. Real text lengths must stay below 32768, since the
// high bit has its own meaning.
constexpr std::size_t kNulo = 0xFFFF;

struct Preparado {
  IStatement* statement = nullptr;
  std::vector<RawColumn> colunas;  // the typed parameters, after the parts
};

// Adding to a std::map leaves its other elements where they are, so the pointers kept in
// Tipo::preparado stay valid as statements are added.
std::map<std::pair<IAttachment*, std::string>, Preparado>& preparados() {
  static std::map<std::pair<IAttachment*, std::string>, Preparado> todos;
  return todos;
}

// Places the decimal point by text, with no rounding. With scale -2, 5 is padded to 005 and gives
// 0.05, and -1234 gives -12.34. Negating as unsigned also covers the lowest 64-bit value.
std::string comEscala(std::int64_t v, int escala) {
  const bool negativo = v < 0;
  std::string d =
      std::to_string(negativo ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
  if (escala < 0) {
    const auto f = static_cast<std::size_t>(-escala);
    if (d.size() <= f) d.insert(0, f + 1 - d.size(), '0');
    d.insert(d.size() - f, 1, '.');
  }
  return negativo ? "-" + d : d;
}

// m * 2^e, exact where the server's reading of a decimal is not.
std::string real(double v) {
  // Zero has to leave here: the halving loop below would never end on it.
  if (v == 0) return "0 0";
  int e = 0;
  // A double has 53 significant bits, so the scaled fraction is a whole number. For 6, frexp gives
  // 0.75 and 3; halving 51 times leaves 3 and raises the exponent from -50 to 1, so the text is "3
  // 1".
  auto m = static_cast<std::int64_t>(std::ldexp(std::frexp(v, &e), 53));
  e -= 53;
  while (m % 2 == 0) {
    m /= 2;
    ++e;
  }
  return std::to_string(m) + ' ' + std::to_string(e);
}

// The value as the column's parameter would take it, in the text the
// block reads back; false for a null.
bool texto(const RawColumn& c, const RawValue& v, std::string& t) {
  const bool ehTexto = c.type == SQL_TEXT || c.type == SQL_VARYING;
  // A null for a text column is not sent as NULL: it goes on to the text case, which sends the
  // value's text.
  if (v.isNull() && !ehTexto) return false;
  char buf[32];
  switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
      t = v.text.substr(0, c.length);
      return true;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      // A scaled column takes the value as a rounded count of its smallest unit: 12.5 at scale -2
      // becomes 1250, then "12.50".
      t = comEscala(
          c.scale < 0 ? std::llround(v.asReal() * std::pow(10.0, -c.scale)) : v.asInteger(),
          c.scale);
      return true;
    case SQL_FLOAT:
      // Narrowed to float first, so the text holds the value at the column's own precision.
      t = real(static_cast<double>(static_cast<float>(v.asReal())));
      return true;
    case SQL_DOUBLE:
      t = real(v.asReal());
      return true;
    case SQL_TYPE_DATE: {
      // Firebird counts days from 17 November 1858, which is Julian day 2400001 for QDate.
      const QDate d = QDate::fromJulianDay(v.integer + 2400001);
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
      t = buf;
      return true;
    }
    case SQL_TYPE_TIME:
      // Firebird times count ten-thousandths of a second: 288000000 gives 08:00:00.0000.
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%04d", int(v.integer / 36000000),
                    int(v.integer / 600000 % 60), int(v.integer / 10000 % 60),
                    int(v.integer % 10000));
      t = buf;
      return true;
    default:
      throw std::runtime_error("unexpected column type in " + c.name);
  }
}

}  // namespace

struct Blocos::Tipo {
  Preparado* preparado = nullptr;
  std::vector<std::string> partes = std::vector<std::string>(kPartes);
  std::size_t parte = 0;
  bool vazio = true;
};

Blocos::Blocos(RawDatabase& banco, ITransaction* tra) : banco_(banco), tra_(tra) {}

// The last send can fail, hence noexcept(false). The transaction must still be active here.
Blocos::~Blocos() noexcept(false) {
  enviar();
}

Blocos::Tipo& Blocos::tipo(const std::string& tabela, const std::vector<std::string>& cols,
                           bool atualiza) {
  std::string chave = (atualiza ? "U " : "I ") + tabela;
  for (const std::string& c : cols) chave += ' ' + c;
  // The kinds are held by unique_ptr, so a returned reference survives growth of the vector.
  for (auto& [k, t] : tipos_) {
    if (k == chave) return *t;
  }
  std::string params, leituras, lista, valores, sets;
  for (int p = 0; p < kPartes; ++p)
    params += "p" + std::to_string(p) + " VARCHAR(32000) CHARACTER SET OCTETS = ?, ";
  std::string partes;
  for (int p = 0; p < kPartes; ++p)
    partes += " WHEN " + std::to_string(p) + " THEN :p" + std::to_string(p);
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const std::string t = "t" + std::to_string(i);
    const std::string coluna = tabela + "." + cols[i];
    params += (i ? ", " : "") + t + " TYPE OF COLUMN " + coluna + " = ?";
    // A length with its high bit set marks a floating value as m * 2^e:
    // the text is one for every column type, so one prepare describes it.
    leituras +=
        "n = ASCII_VAL(SUBSTRING(d FROM a FOR 1)) * 256 + ASCII_VAL(SUBSTRING(d FROM a + 1 "
        "FOR 1)); a = a + 2; IF (n = 65535) THEN " +
        t +
        " = NULL; ELSE IF (n >= 32768) THEN BEGIN n = n - 32768; m = POSITION(x'20', d, "
        "a); " +
        t +
        " = CAST(SUBSTRING(d FROM a FOR m - a) AS BIGINT) * POWER(2e0, CAST(SUBSTRING(d "
        "FROM m + 1 FOR a + n - m - 1) AS INTEGER)); a = a + n; END ELSE BEGIN " +
        t + " = CAST(SUBSTRING(d FROM a FOR n) AS TYPE OF COLUMN " + coluna + "); a = a + n; END\n";
    // In an update the last column is the ID: it is read like the others but goes only into the
    // WHERE.
    const bool ultima = atualiza && i + 1 == cols.size();
    if (!ultima) {
      lista += (lista.empty() ? "" : ", ") + cols[i];
      valores += (valores.empty() ? ":" : ", :") + t;
      sets += (sets.empty() ? "" : ", ") + cols[i] + " = :" + t;
    }
  }
  const std::string escrita =
      atualiza ? "UPDATE " + tabela + " SET " + sets + " WHERE ID = :t" +
                     std::to_string(cols.size() - 1) + ";"
               : "INSERT INTO " + tabela + " (" + lista + ") VALUES (" + valores + ");";
  // The outer loop takes the parts in turn, the inner one writes a row per pass until the part is
  // used up; an empty part is skipped. OCTETS makes positions count bytes, as the packed lengths
  // do.
  std::string sql = "EXECUTE BLOCK (" + params +
                    ") AS DECLARE d VARCHAR(32000) CHARACTER SET OCTETS; DECLARE parte INTEGER "
                    "= 0; DECLARE a INTEGER; DECLARE n INTEGER; DECLARE m INTEGER; BEGIN WHILE "
                    "(parte < " +
                    std::to_string(kPartes) + ") DO BEGIN d = CASE parte" + partes +
                    " END; parte = parte + 1; a = 1; WHILE (a <= COALESCE(OCTET_LENGTH(d), 0)) "
                    "DO BEGIN\n" +
                    leituras + escrita + " END END END";

  auto tipo = std::make_unique<Tipo>();
  // A missing entry is created with a null statement, which is the sign that it still has to be
  // prepared.
  Preparado& p = preparados()[{banco_.attachment(), sql}];
  if (!p.statement) {
    ThrowStatusWrapper& st = banco_.status();
    p.statement = banco_.attachment()->prepare(&st, tra_, 0, sql.c_str(), SQL_DIALECT_V6,
                                               IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = p.statement->getInputMetadata(&st);
    const std::vector<RawColumn> todas = columnsOf(st, in);
    in->release();
    // Dropping the parts lines colunas up with the caller's columns, index by index.
    p.colunas.assign(todas.begin() + kPartes, todas.end());
  }
  tipo->preparado = &p;
  return *tipos_.emplace_back(std::move(chave), std::move(tipo)).second;
}

void Blocos::inserir(const std::string& tabela, const std::vector<std::string>& cols,
                     const std::vector<RawValue>& valores) {
  adicionar(tipo(tabela, cols, false), valores);
}

void Blocos::atualizar(const std::string& tabela, const std::vector<std::string>& cols,
                       std::vector<RawValue> valores, const RawValue& id) {
  std::vector<std::string> todas = cols;
  todas.push_back("ID");
  // The ID goes last in both lists, where the block's WHERE expects it.
  valores.push_back(id);
  adicionar(tipo(tabela, todas, true), valores);
}

// Values must come in the order of the kind's columns, and there must be no more of them than
// columns.
void Blocos::adicionar(Tipo& tipo, const std::vector<RawValue>& valores) {
  std::string linha, t;
  for (std::size_t i = 0; i < valores.size(); ++i) {
    const RawColumn& c = tipo.preparado->colunas[i];
    std::size_t comprimento = kNulo;
    if (texto(c, valores[i], t)) {
      // The text "12.50" gets length 5; a double sent as "3 1" gets 0x8003, from which the block
      // takes 32768 to find 3.
      comprimento = t.size() | (c.type == SQL_FLOAT || c.type == SQL_DOUBLE ? 0x8000 : 0);
    } else {
      t.clear();
    }
    // High byte first, as the block multiplies the first byte by 256.
    linha += static_cast<char>(comprimento >> 8);
    linha += static_cast<char>(comprimento & 0xFF);
    linha += t;
  }
  // A row is never split, since the block restarts its reading with each part. A 20-byte row
  // meeting 31,990 bytes opens the next part; past the eighth, the pack is sent first.
  if (tipo.partes[tipo.parte].size() + linha.size() > kBytesPorParte && ++tipo.parte == kPartes) {
    enviar(tipo);
    tipo.parte = 0;
  }
  tipo.partes[tipo.parte] += linha;
  tipo.vazio = false;
}

void Blocos::enviar(Tipo& tipo) {
  if (tipo.vazio) return;
  ThrowStatusWrapper& st = banco_.status();
  IStatement* stmt = tipo.preparado->statement;
  IMessageMetadata* in = stmt->getInputMetadata(&st);
  std::vector<unsigned char> buf(in->getMessageLength(&st));
  for (unsigned i = 0; i < in->getCount(&st); ++i) {
    auto* nulo = reinterpret_cast<short*>(buf.data() + in->getNullOffset(&st, i));
    if (i >= unsigned(kPartes)) {
      *nulo = -1;
      continue;
    }
    *nulo = 0;
    const std::string& parte = tipo.partes[i];
    // A VARCHAR in the message is a 16-bit length followed by its bytes.
    unsigned char* v = buf.data() + in->getOffset(&st, i);
    *reinterpret_cast<std::uint16_t*>(v) = std::uint16_t(parte.size());
    std::copy(parte.begin(), parte.end(), v + 2);
  }
  stmt->execute(&st, tra_, in, buf.data(), nullptr, nullptr);
  in->release();
  // Emptying the pack makes it ready for new rows and a second enviar() harmless.
  for (std::string& parte : tipo.partes) parte.clear();
  tipo.parte = 0;
  tipo.vazio = true;
}

void Blocos::enviar() {
  for (auto& [chave, tipo] : tipos_) enviar(*tipo);
}

// The map is keyed by the attachment's address, which a later attachment could reuse and so find
// old statements. A Blocos on this attachment must not be used afterwards.
void Blocos::liberar(RawDatabase& banco) {
  for (auto it = preparados().begin(); it != preparados().end();) {
    if (it->first.first != banco.attachment()) {
      ++it;
      continue;
    }
    it->second.statement->free(&banco.status());
    it = preparados().erase(it);
  }
}

}  // namespace bench
