/*
 * Draws a loading sheet on a paged device: a header, the products to load, one delivery per
 * client, then the totals and the signature lines. The data first become blocks of lines whose
 * heights are already measured; Paginar then gives each line a page and a height on it, and
 * painting comes last, when the number of pages is known for the footers. Folha measures and draws
 * text in the device's pixels, and Pecas builds lines on top of it. The lines keep references to
 * both and the pages point into the blocks, so Folha, Pecas and the blocks must stay alive and
 * unchanged until the last page is painted.
 */
#include "ui/romaneio_sheet.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// The same margin on the four sides of the A4 page: 210 - 2 x 12 leaves 186 mm of width, from
// which the column positions below follow.
constexpr double kMargemMm = 12;
// The deliveries' lines, right of the client's place on the list ("300.").
constexpr double kRecuoMm = 12;

// Grey bands stay light enough for a black-and-white printer to keep the
// text on them readable.
const QColor kFaixa{0xE4, 0xE4, 0xE4};
// Texts set no pen of their own and take the one last set for a rule, so a rule in another colour
// would also colour the texts drawn after it.
const QColor kTinta{0x00, 0x00, 0x00};

// Sizes in points.
constexpr double kTitulo = 17;
constexpr double kSecao = 12.5;
constexpr double kCliente = 10.5;
constexpr double kTexto = 9;
// Rodape draws with this size and AlturaRodape reserves room by it, so the two stay in step when
// it changes.
constexpr double kRodape = 7.5;

// Appended straight to a product's description, hence the leading space.
const QString kMarcaForaDaLista = QStringLiteral(" (fora da lista dos motoristas)");

// The device's pixels, millimetres and fonts, and the text set in them:
// wrapped at word boundaries, or anywhere in a word longer than the line.
class Folha {
 public:
  // The scale is read once, from the horizontal resolution, and serves vertical measures too. At
  // 300 dots per inch a millimetre is 300 / 25.4 = 11.81 pixels, so mm(12) is about 142. The
  // device is kept by reference and must outlive the Folha.
  explicit Folha(QPagedPaintDevice& dispositivo) : dispositivo_(dispositivo) {
    pixelsPorMm_ = dispositivo.logicalDpiX() / 25.4;
  }

  double mm(double milimetros) const { return milimetros * pixelsPorMm_; }
  // Taken as the width that can be drawn on: x runs from 0 to here and no margin is added
  // anywhere.
  double largura() const { return dispositivo_.width(); }
  double altura() const { return dispositivo_.height(); }
  QPaintDevice* dispositivo() const { return &dispositivo_; }

  // The families are tried in this order. The size is in points, so it has a size in pixels only
  // together with a device; that is why the layouts and font metrics here are given dispositivo().
  static QFont fonte(double pontos, bool negrito = false, bool italico = false) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    f.setItalic(italico);
    return f;
  }

  // Most texts of the sheet take one line, and many come again and again
  // (descriptions, amounts): each is shaped once, and drawn as its glyphs.
  double alturaTexto(const QString& texto, const QFont& fonte, double largura) const {
    // The one-line measure decides how the text is set. Only a text too wide for `largura` is laid
    // out again to learn its wrapped height, and texto() makes the same test, so what was measured
    // is what gets drawn.
    const Medida& medida = medir(texto, fonte);
    if (medida.largura <= largura) return medida.altura;
    double altura = 0;
    dispor(texto, fonte, largura, Qt::AlignLeft,
           [&](QTextLayout& l) { altura = l.boundingRect().height(); });
    // A layout that yields no height falls back on one line's, so that the row does not collapse.
    return altura > 0 ? altura : medida.altura;
  }

  void texto(QPainter& p, const QString& texto, const QFont& fonte, QPointF onde, double largura,
             Qt::Alignment alinhamento = Qt::AlignLeft) const {
    const Medida& medida = medir(texto, fonte);
    if (medida.largura <= largura) {
      // The cached glyphs start at the left of their line, so right alignment is a shift by the
      // room left over: a text 60 wide in a column of 100 moves 40 to the right. `onde` is a copy,
      // so the caller's point stays as it was.
      if (alinhamento & Qt::AlignRight) onde.rx() += largura - medida.largura;
      for (const QGlyphRun& glifos : medida.glifos) p.drawGlyphRun(onde, glifos);
      return;
    }
    dispor(texto, fonte, largura, alinhamento, [&](QTextLayout& l) { l.draw(&p, onde); });
  }

 private:
  // What medir() learns of a text in one font. The height is that of the first line; a text that
  // breaks gets its full height from dispor().
  struct Medida {
    QList<QGlyphRun> glifos;  // from the top left of the line
    double largura = 0;       // +infinity for a text of several lines
    double altura = 0;
  };

  // The sheet's fonts differ only in size and weight.
  static quint64 Chave(const QFont& fonte) {
    // The size in hundredths of a point, then one bit for bold and one for italic: 9 points bold
    // is 900 x 4 + 2 = 3602. The family is left out because fonte() gives all the same ones; a
    // font of another family would need a place in the key.
    return (quint64(qRound(fonte.pointSizeF() * 100)) << 2) | (fonte.bold() ? 2 : 0) |
           (fonte.italic() ? 1 : 0);
  }

  // The reference points into the cache, where a later insertion may move the entries. Callers
  // must be done with it before they measure another text; dispor() does not touch the cache, so
  // it may be called in between.
  const Medida& medir(const QString& texto, const QFont& fonte) const {
    const QPair<quint64, QString> chave(Chave(fonte), texto);
    auto achada = medidas_.constFind(chave);
    if (achada != medidas_.constEnd()) return *achada;
    Medida medida;
    // Laid out against the device itself, so that the widths are those of its own resolution and
    // not the screen's.
    QTextLayout layout(texto, fonte, dispositivo());
    layout.beginLayout();
    QTextLine linha = layout.createLine();
    if (linha.isValid()) {
      linha.setLineWidth(1e6);  // wider than any sheet: the text's own width
      linha.setPosition(QPointF(0, 0));
      medida.largura = linha.naturalTextWidth();
      medida.altura = linha.height();
    }
    // A text that breaks by itself gets an infinite width: it then fits no column, and both
    // alturaTexto() and texto() send it through dispor() instead of drawing its glyphs as one
    // line.
    if (layout.createLine().isValid() || texto.contains(QLatin1Char('\n')))
      medida.largura = std::numeric_limits<double>::infinity();
    layout.endLayout();
    // With no line to measure, the font's own height is used, so the text still takes up a row.
    if (!linha.isValid()) medida.altura = QFontMetricsF(fonte, dispositivo()).height();
    medida.glifos = layout.glyphRuns();
    return *medidas_.insert(chave, medida);
  }

  // Wraps the text to `largura`, stacks its lines from y = 0 and hands the finished layout to
  // `usar`, which measures or draws it. Measuring and drawing share this one path so that both
  // break the text at the same places; the layout lives only during the call.
  void dispor(const QString& texto, const QFont& fonte, double largura, Qt::Alignment alinhamento,
              const std::function<void(QTextLayout&)>& usar) const {
    QTextLayout layout(texto, fonte, dispositivo());
    QTextOption opcao(alinhamento);
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
      linha.setLineWidth(largura);
      linha.setPosition(QPointF(0, y));
      y += linha.height();
    }
    layout.endLayout();
    usar(layout);
  }

  QPagedPaintDevice& dispositivo_;
  double pixelsPorMm_;
  // Mutable because the const measuring and drawing methods fill it. Its entries hold for this
  // device alone and stay as long as the Folha, which is one drawing of the sheet.
  mutable QHash<QPair<quint64, QString>, Medida> medidas_;
};

// One line of the sheet: its height and how it draws itself at a height.
struct Linha {
  // Paginar places lines by this number alone, so `desenhar` has to stay within it or it runs into
  // the line below.
  double altura = 0;
  // Gets the top of the line. The functions made below copy their texts and measures but keep a
  // pointer or reference to Pecas or Folha.
  std::function<void(QPainter&, double y)> desenhar;
};

// Lines kept on one page where they fit. A block longer than a page runs on
// to the next ones, the first `juntas` lines together, and each further page
// starts with `continuacao`.
struct Bloco {
  QList<Linha> linhas;
  // When empty, and another block follows, Paginar also takes the block for a title to be kept
  // beside the start of that next one.
  QList<Linha> continuacao;
  // May count more lines than the block has: AlturaDe stops at the last one.
  int juntas = 1;
};

// `x` is measured from the left edge of the drawing area. The cells of a row go from left to
// right, since tabela() takes the row's extent from the first and the last.
struct Celula {
  QString texto;
  double x = 0;
  double largura = 0;
  Qt::Alignment alinhamento = Qt::AlignLeft;
  QFont fonte;
};

// The pieces the sheet is made of, all in the device's pixels.
class Pecas {
 public:
  // Both are kept by reference, the locale included, so a temporary must not be passed for either.
  Pecas(const Folha& folha, const QLocale& regional) : f_(folha), regional_(regional) {}

  const Folha& folha() const { return f_; }
  const QLocale& regional() const { return regional_; }

  Linha espaco(double milimetros) const {
    return {f_.mm(milimetros), [](QPainter&, double) {}};
  }

  // The text gets the width right of `x`, and `antesMm` of blank above it. That blank is part of
  // the line's height, so drawing starts lower by the same amount.
  Linha paragrafo(const QString& texto, const QFont& fonte, double x = 0,
                  double antesMm = 0.6) const {
    const double largura = f_.largura() - x;
    const double antes = f_.mm(antesMm);
    return {antes + f_.alturaTexto(texto, fonte, largura),
            [this, texto, fonte, x, largura, antes](QPainter& p, double y) {
              f_.texto(p, texto, fonte, {x, y + antes}, largura);
            }};
  }

  // Cells side by side, as high as the highest; a grey band behind them or a
  // hairline under them.
  Linha tabela(const QList<Celula>& celulas, bool faixa = false, bool filete = true) const {
    // Left above and below the text, hence twice in the height. A row with one cell of two lines
    // is two lines and 1.6 mm high, and its shorter cells stay at the top.
    const double folga = f_.mm(0.8);
    double altura = 0;
    for (const Celula& c : celulas)
      altura = std::max(altura, f_.alturaTexto(c.texto, c.fonte, c.largura));
    altura += 2 * folga;
    // The band and the hairline run from the first cell's left to the last cell's right, gaps
    // between the columns included.
    const double inicio = celulas.isEmpty() ? 0 : celulas.first().x;
    const double fim = celulas.isEmpty() ? 0 : celulas.last().x + celulas.last().largura;
    return {altura,
            [this, celulas, altura, folga, faixa, filete, inicio, fim](QPainter& p, double y) {
              // The band goes first, or it would cover the texts.
              if (faixa) p.fillRect(QRectF(inicio, y, fim - inicio, altura), kFaixa);
              for (const Celula& c : celulas)
                f_.texto(p, c.texto, c.fonte, {c.x, y + folga}, c.largura, c.alinhamento);
              if (filete) {
                p.setPen(QPen(kTinta, f_.mm(0.1)));
                p.drawLine(QPointF(inicio, y + altura), QPointF(fim, y + altura));
              }
            }};
  }

  Linha traco(double espessuraMm, double x = 0) const {
    const double antes = f_.mm(1.2);
    return {antes + f_.mm(1.2), [this, espessuraMm, x, antes](QPainter& p, double y) {
              p.setPen(QPen(kTinta, f_.mm(espessuraMm)));
              p.drawLine(QPointF(x, y + antes), QPointF(f_.largura(), y + antes));
            }};
  }

 private:
  const Folha& f_;
  const QLocale& regional_;
};

// ---------------------------------------------------------------------------
// The header and the products to load.

QString TextoVendedor(const Romaneio& r) {
  return QStringLiteral("%1 (código %2)").arg(r.nomeVendedor).arg(r.codVendedor);
}

// The header has no continuation lines and counts all its lines as kept together; being the first
// block, it starts at the top of the first page.
Bloco Cabecalho(const Pecas& pecas, const Romaneio& r) {
  const Folha& f = pecas.folha();
  const QLocale& regional = pecas.regional();
  // Each row is two cells of half the width, the left one aligned left and the right one aligned
  // right, so a long salesperson's name wraps inside its half.
  const double metade = f.largura() / 2;
  const QFont texto = Folha::fonte(10);
  const QFont negrito = Folha::fonte(10, true);
  Bloco b;
  b.linhas << pecas.paragrafo(QStringLiteral("Romaneio de carga"), Folha::fonte(kTitulo, true), 0,
                              0);
  b.linhas << pecas.espaco(1.5);
  const QString emitido = regional.toString(r.emitidoEm, QLocale::ShortFormat);
  const QString contagem = QStringLiteral("Clientes: %1      Vendas: %2")
                               .arg(r.clientes.size())
                               .arg(r.quantidadeVendas());
  b.linhas << pecas.tabela(
      {{QStringLiteral("Vendedor: ") + TextoVendedor(r), 0, metade, Qt::AlignLeft, negrito},
       {QStringLiteral("Emitido em: ") + emitido, metade, metade, Qt::AlignRight, texto}},
      false, false);
  b.linhas << pecas.tabela({{QStringLiteral("Saída: ") + TextoDataSaida(r.dataSaida, regional), 0,
                             metade, Qt::AlignLeft, negrito},
                            {contagem, metade, metade, Qt::AlignRight, texto}},
                           false, false);
  // SalvarRomaneio sets the path before it draws, so the saved sheet can name its own file. With
  // no path set the line is left out.
  if (!r.arquivo.isEmpty()) {
    const QFileInfo arquivo(r.arquivo);
    b.linhas << pecas.paragrafo(
        QStringLiteral("Arquivo: %1, na pasta %2")
            .arg(arquivo.fileName(), QDir::toNativeSeparators(arquivo.absolutePath())),
        Folha::fonte(kRodape + 0.5));
  }
  b.linhas << pecas.traco(0.6);
  b.juntas = int(b.linhas.size());
  return b;
}

struct ColunasProdutos {
  double codigo, descricao, quantidade;  // where each starts
  double larguraCodigo, larguraDescricao, larguraQuantidade;
};

// The code and the quantity have fixed widths and the description takes the rest. On 186 mm the
// code spans 0 to 30, the quantity 154 to 186, and the description starts at 32 and is 154 - 2 -
// 32 = 120 mm wide.
ColunasProdutos Colunas(const Folha& f) {
  ColunasProdutos c;
  c.larguraCodigo = f.mm(30);
  c.larguraQuantidade = f.mm(32);
  const double folga = f.mm(2);
  c.codigo = 0;
  c.descricao = c.larguraCodigo + folga;
  c.quantidade = f.largura() - c.larguraQuantidade;
  c.larguraDescricao = c.quantidade - folga - c.descricao;
  return c;
}

// Used both at the start of the table and at the top of each page it runs on to, so the headings
// are the same on both.
Linha TituloProdutos(const Pecas& pecas, const ColunasProdutos& c) {
  const QFont negrito = Folha::fonte(kTexto, true);
  return pecas.tabela(
      {{QStringLiteral("Código"), c.codigo, c.larguraCodigo, Qt::AlignLeft, negrito},
       {QStringLiteral("Descrição"), c.descricao, c.larguraDescricao, Qt::AlignLeft, negrito},
       {QStringLiteral("Quantidade"), c.quantidade, c.larguraQuantidade, Qt::AlignRight, negrito}},
      true);
}

Bloco ProdutosParaCarregar(const Pecas& pecas, const Romaneio& r) {
  const Folha& f = pecas.folha();
  const ColunasProdutos c = Colunas(f);
  const QFont texto = Folha::fonte(kTexto);
  const QFont negrito = Folha::fonte(kTexto, true);
  const QFont secao = Folha::fonte(kSecao, true);
  Bloco b;
  b.linhas << pecas.espaco(2) << pecas.paragrafo(QStringLiteral("Produtos para carregar"), secao)
           << pecas.espaco(1) << TituloProdutos(pecas, c);
  // The four lines so far and the first row after them, so that the headings are not left alone at
  // the foot of a page. With no products that row is the total.
  b.juntas = int(b.linhas.size()) + 1;
  for (const ProdutoParaCarregar& produto : r.produtos) {
    const QString descricao =
        produto.foraDaLista ? produto.descricao + kMarcaForaDaLista : produto.descricao;
    b.linhas << pecas.tabela({{produto.codigo, c.codigo, c.larguraCodigo, Qt::AlignLeft, texto},
                              {descricao, c.descricao, c.larguraDescricao, Qt::AlignLeft, texto},
                              {produto.total.texto(pecas.regional()), c.quantidade,
                               c.larguraQuantidade, Qt::AlignRight, negrito}});
  }
  // The empty first cell makes the grey band start at the left edge, in line with the rows above.
  b.linhas << pecas.tabela({{QString(), c.codigo, c.larguraCodigo, Qt::AlignLeft, negrito},
                            {QStringLiteral("Total de unidades"), c.descricao, c.larguraDescricao,
                             Qt::AlignLeft, negrito},
                            {r.totalUnidades.texto(pecas.regional()), c.quantidade,
                             c.larguraQuantidade, Qt::AlignRight, negrito}},
                           true, false);
  b.continuacao << pecas.paragrafo(QStringLiteral("Produtos para carregar (continuação)"),
                                   Folha::fonte(kTexto, true, true), 0, 0)
                << pecas.espaco(1) << TituloProdutos(pecas, c);
  return b;
}

// ---------------------------------------------------------------------------
// The deliveries.

QString Endereco(const ClienteRomaneio& c) {
  // Empty parts are dropped along with their separators. Street "Rua A", number "12", no
  // complement, no district, city "B" and state "SP" give "Rua A, 12 - B/SP".
  QStringList rua;
  for (const QString& parte : {c.endereco, c.numeroEndereco, c.complemento})
    if (!parte.isEmpty()) rua << parte;
  QStringList partes;
  if (!rua.isEmpty()) partes << rua.join(QStringLiteral(", "));
  if (!c.bairro.isEmpty()) partes << c.bairro;
  QString cidade = c.cidade;
  // The slash is there only between two parts: a state without a city stands alone.
  if (!c.uf.isEmpty()) cidade += (cidade.isEmpty() ? QString() : QStringLiteral("/")) + c.uf;
  if (!cidade.isEmpty()) partes << cidade;
  return partes.join(QStringLiteral(" - "));
}

struct ColunasItens {
  double qtde, codigo, descricao, unitario, valor;
  double lQtde, lCodigo, lDescricao, lUnitario, lValor;
};

// Fixed columns are set from both sides and the description takes what is left between them. On
// 186 mm: quantity 12 to 28, code 30 to 54, unit price 134 to 158, value 160 to 186, and the
// description 56 to 132. The invoices, the equipment and the totals borrow these positions, so a
// change here moves them too.
ColunasItens ColunasDasVendas(const Folha& f) {
  ColunasItens c;
  const double folga = f.mm(2);
  c.lQtde = f.mm(16);
  c.lCodigo = f.mm(24);
  c.lUnitario = f.mm(24);
  c.lValor = f.mm(26);
  c.qtde = f.mm(kRecuoMm);
  c.codigo = c.qtde + c.lQtde + folga;
  c.valor = f.largura() - c.lValor;
  c.unitario = c.valor - folga - c.lUnitario;
  c.descricao = c.codigo + c.lCodigo + folga;
  c.lDescricao = c.unitario - folga - c.descricao;
  return c;
}

// As the clients list shows the client; one the list has no data of is
// named by its number, so that the driver still knows whom to look for.
QString TituloDoCliente(const ClienteRomaneio& cliente) {
  if (!cliente.semDados) return cliente.texto;
  const QString numero = cliente.numero ? QString::number(*cliente.numero) : QString();
  if (!cliente.nomeNasVendas.isEmpty())
    return QStringLiteral("%1 - %2 (sem dados de cadastro na lista)")
        .arg(numero, cliente.nomeNasVendas);
  return QStringLiteral("%1 - (sem dados de cadastro na lista)").arg(numero);
}

// The client's place on the list, its name, and the box the driver ticks.
Linha TituloCliente(const Pecas& pecas, int ordem, const ClienteRomaneio& cliente,
                    const QString& sufixo = QString()) {
  // From left to right: the place number, the name, the label and the box. On 186 mm the name gets
  // 186 - 12 - 4.5 - 16 - 3 = 150.5; the last 3 mm are the two gaps of 1.5 around the box.
  const Folha& f = pecas.folha();
  const QFont fonte = Folha::fonte(kCliente, true);
  const QFont rotulo = Folha::fonte(kTexto);
  const double caixa = f.mm(4.5);
  const double larguraRotulo = f.mm(16);
  const double nome = f.mm(kRecuoMm);
  const double larguraNome = f.largura() - nome - caixa - larguraRotulo - f.mm(3);
  const QString texto = TituloDoCliente(cliente) + sufixo;
  const double folga = f.mm(1);
  // A short name still leaves room for the box, so the band is at least 4.5 + 2 = 6.5 mm high.
  const double altura = std::max(f.alturaTexto(texto, fonte, larguraNome), caixa) + 2 * folga;
  return {altura, [&f, fonte, rotulo, caixa, larguraRotulo, nome, larguraNome, texto, folga, altura,
                   ordem](QPainter& p, double y) {
            p.fillRect(QRectF(0, y, f.largura(), altura), kFaixa);
            f.texto(p, QString::number(ordem) + ".", fonte, {f.mm(1), y + folga}, nome - f.mm(1));
            f.texto(p, texto, fonte, {nome, y + folga}, larguraNome);
            const double xCaixa = f.largura() - caixa - f.mm(1.5);
            // The box and its label are centred in the band, also when a long name makes it
            // several lines high.
            const double yCaixa = y + (altura - caixa) / 2;
            f.texto(p, QStringLiteral("Entregue"), rotulo,
                    {xCaixa - f.mm(1.5) - larguraRotulo,
                     y + (altura - QFontMetricsF(rotulo, f.dispositivo()).height()) / 2},
                    larguraRotulo, Qt::AlignRight);
            p.setPen(QPen(kTinta, f.mm(0.35)));
            // Filled white so that the box stands out from the grey band and a tick can be seen in
            // it.
            p.setBrush(Qt::white);
            p.drawRect(QRectF(xCaixa, yCaixa, caixa, caixa));
          }};
}

// The cells follow the order and columns of the heading row in Venda(); a column changed in one
// has to change in the other.
Linha LinhaDeItem(const Pecas& pecas, const ColunasItens& c, const ItemRomaneio& item) {
  const QFont texto = Folha::fonte(kTexto);
  const QFont negrito = Folha::fonte(kTexto, true);
  const QLocale& regional = pecas.regional();
  return pecas.tabela(
      {{item.quantidade.texto(regional), c.qtde, c.lQtde, Qt::AlignRight, negrito},
       {item.codigo, c.codigo, c.lCodigo, Qt::AlignLeft, texto},
       {item.descricao, c.descricao, c.lDescricao, Qt::AlignLeft, texto},
       {TextoValor(item.unitario, regional), c.unitario, c.lUnitario, Qt::AlignRight, texto},
       {TextoValor(item.valor, regional), c.valor, c.lValor, Qt::AlignRight, texto}});
}

// The label spans the description and unit price columns, 56 to 158 on 186 mm, and is aligned
// right so that it ends beside its amount.
Linha Total(const Pecas& pecas, const ColunasItens& c, const QString& rotulo, Centavos valor) {
  const QFont negrito = Folha::fonte(kTexto, true);
  return pecas.tabela(
      {{rotulo, c.descricao, c.unitario + c.lUnitario - c.descricao, Qt::AlignRight, negrito},
       {TextoValor(valor, pecas.regional()), c.valor, c.lValor, Qt::AlignRight, negrito}},
      false, false);
}

// Adds the sale to the client's block and not as a block of its own, so that a page break inside
// it repeats the client's title.
void Venda(const Pecas& pecas, const ColunasItens& c, const VendaRomaneio& venda, Bloco& b) {
  const QFont negrito = Folha::fonte(kTexto, true);
  const QFont italico = Folha::fonte(kTexto, true, true);
  b.linhas << pecas.paragrafo(QStringLiteral("Venda %1").arg(venda.numeroVenda), negrito, c.qtde,
                              1);
  b.linhas << pecas.tabela(
      {{QStringLiteral("Qtde"), c.qtde, c.lQtde, Qt::AlignRight, negrito},
       {QStringLiteral("Código"), c.codigo, c.lCodigo, Qt::AlignLeft, negrito},
       {QStringLiteral("Descrição"), c.descricao, c.lDescricao, Qt::AlignLeft, negrito},
       {QStringLiteral("Unitário"), c.unitario, c.lUnitario, Qt::AlignRight, negrito},
       {QStringLiteral("Valor"), c.valor, c.lValor, Qt::AlignRight, negrito}},
      true);
  for (const ItemRomaneio& item : venda.itens) b.linhas << LinhaDeItem(pecas, c, item);
  // With all items on the list, one total says everything and the split below is not needed.
  if (venda.itensForaDaLista.isEmpty()) {
    b.linhas << Total(pecas, c, QStringLiteral("Total da venda %1").arg(venda.numeroVenda),
                      venda.total);
    return;
  }
  b.linhas << pecas.paragrafo(
      QStringLiteral("Fora da lista dos motoristas (carregar e entregar também):"), italico, c.qtde,
      1);
  for (const ItemRomaneio& item : venda.itensForaDaLista) b.linhas << LinhaDeItem(pecas, c, item);
  // `total` counts the list's items alone, so the sale's total is the sum of the two: 100.00 on
  // the list and 20.00 off it print as three lines, the last with 120.00.
  b.linhas << Total(pecas, c, QStringLiteral("Na lista"), venda.total)
           << Total(pecas, c, QStringLiteral("Fora da lista"), venda.totalForaDaLista)
           << Total(pecas, c, QStringLiteral("Total da venda %1").arg(venda.numeroVenda),
                    venda.total + venda.totalForaDaLista);
}

// The open invoices the driver collects, as the completion published them.
void Pendencias(const Pecas& pecas, const ColunasItens& c, const ClienteRomaneio& cliente,
                Bloco& b) {
  if (cliente.pendencias.isEmpty()) return;
  const Folha& f = pecas.folha();
  const QFont texto = Folha::fonte(kTexto);
  const QFont negrito = Folha::fonte(kTexto, true);
  const QLocale& regional = pecas.regional();
  const double folga = f.mm(2);
  const double lCampo = f.mm(24);
  // Three columns of 24 mm start at the indent and the amounts are set from the right, with the
  // paid amount and the balance under the sales' unit price and value. On 186 mm: 12 to 36, 38 to
  // 62, 64 to 88, then 108 to 132, 134 to 158 and 160 to 186.
  const double venda = c.qtde, fatura = venda + lCampo + folga, emissao = fatura + lCampo + folga;
  const double pago = c.unitario;
  const double valor = pago - folga - lCampo;
  // Heading and rows share this function, so their columns agree. It reads six texts, t[0] to
  // t[5], and a shorter list would be read past its end.
  auto linha = [&](const QStringList& t, const QFont& fonte, bool faixa) {
    return pecas.tabela({{t[0], venda, lCampo, Qt::AlignLeft, fonte},
                         {t[1], fatura, lCampo, Qt::AlignLeft, fonte},
                         {t[2], emissao, lCampo, Qt::AlignLeft, fonte},
                         {t[3], valor, lCampo, Qt::AlignRight, fonte},
                         {t[4], pago, c.lUnitario, Qt::AlignRight, fonte},
                         {t[5], c.valor, c.lValor, Qt::AlignRight, fonte}},
                        faixa);
  };
  b.linhas << pecas.espaco(1)
           << pecas.paragrafo(QStringLiteral("Títulos a receber"), negrito, c.qtde, 1)
           << linha({QStringLiteral("Venda"), QStringLiteral("Fatura"), QStringLiteral("Emissão"),
                     QStringLiteral("Valor"), QStringLiteral("Pago"), QStringLiteral("Saldo")},
                    negrito, true);
  for (const PendenciaRomaneio& p : cliente.pendencias)
    b.linhas << linha(
        {QString::number(p.numeroVenda), p.numeroFat,
         regional.toString(p.emissao, QLocale::ShortFormat), TextoValor(p.valor, regional),
         TextoValor(p.pago, regional), TextoValor(p.saldo, regional)},
        texto, false);
  b.linhas << Total(pecas, c, QStringLiteral("Total a receber"), cliente.totalPendencias);
}

void Comodatos(const Pecas& pecas, const ColunasItens& c, const ClienteRomaneio& cliente,
               Bloco& b) {
  if (cliente.comodatos.isEmpty()) return;
  const QFont texto = Folha::fonte(kTexto);
  const QFont negrito = Folha::fonte(kTexto, true);
  const double produto = c.codigo;
  // The product runs from the code column to the unit price, 30 to 132 on 186 mm, and the brand
  // takes the rest, 134 to 186. The heading's first cell starts at the quantity instead, and so
  // covers two columns.
  const double lProduto = c.unitario - c.codigo - pecas.folha().mm(2);
  b.linhas << pecas.espaco(1)
           << pecas.tabela(
                  {{QStringLiteral("Equipamentos em comodato"), c.qtde, lProduto + produto - c.qtde,
                    Qt::AlignLeft, negrito},
                   {QStringLiteral("Marca"), c.unitario,
                    c.lUnitario + c.lValor + pecas.folha().mm(2), Qt::AlignLeft, negrito}});
  for (const ComodatoRomaneio& comodato : cliente.comodatos) {
    b.linhas << pecas.tabela(
        {{comodato.quantidade.texto(pecas.regional()), c.qtde, c.lQtde, Qt::AlignRight, texto},
         {comodato.produto, produto, lProduto, Qt::AlignLeft, texto},
         {comodato.marca, c.unitario, c.lUnitario + c.lValor + pecas.folha().mm(2), Qt::AlignLeft,
          texto}});
  }
}

// Everything about one client goes into one block: title, contact data, sales, open invoices and
// lent equipment. Paginar can then keep a short delivery whole and repeat the title for a long
// one.
Bloco Entrega(const Pecas& pecas, int ordem, const ClienteRomaneio& cliente) {
  const Folha& f = pecas.folha();
  const ColunasItens c = ColunasDasVendas(f);
  const QFont texto = Folha::fonte(kTexto);
  const double recuo = f.mm(kRecuoMm);
  Bloco b;
  b.linhas << pecas.espaco(2.5) << TituloCliente(pecas, ordem, cliente);
  // Without the list's data there is no address or phone to show. The payment, contact and notes
  // below stand outside this test and are printed whenever they are filled in.
  if (!cliente.semDados) {
    const QString endereco = Endereco(cliente);
    if (!endereco.isEmpty()) b.linhas << pecas.paragrafo(endereco, texto, recuo);
    if (!cliente.telefone.isEmpty())
      b.linhas << pecas.paragrafo(QStringLiteral("Fone: ") + cliente.telefone, texto, recuo);
  }
  const QFont negrito = Folha::fonte(kTexto, true);
  if (!cliente.formaPagto.isEmpty())
    b.linhas << pecas.paragrafo(QStringLiteral("Pagamento: ") + cliente.formaPagto, negrito, recuo);
  if (!cliente.contato.isEmpty())
    b.linhas << pecas.paragrafo(QStringLiteral("Contato: ") + cliente.contato, texto, recuo);
  if (!cliente.observacoes.isEmpty())
    b.linhas << pecas.paragrafo(QStringLiteral("Observações: ") + cliente.observacoes, texto,
                                recuo);
  b.linhas << pecas.espaco(1);
  // The lines so far, the sale's number and its column headings. A client with an address and a
  // phone has five lines here, so seven are kept together. It has to be taken before the sales are
  // added.
  b.juntas = int(b.linhas.size()) + 2;
  for (const VendaRomaneio& venda : cliente.vendas) Venda(pecas, c, venda, b);
  Pendencias(pecas, c, cliente, b);
  Comodatos(pecas, c, cliente, b);
  b.continuacao << TituloCliente(pecas, ordem, cliente, QStringLiteral(" (continuação)"));
  return b;
}

// The grand totals and the lines the loader and the driver sign, kept
// together on the last page.
Bloco Fechamento(const Pecas& pecas, const Romaneio& r) {
  const Folha& f = pecas.folha();
  const ColunasItens c = ColunasDasVendas(f);
  const QFont negrito = Folha::fonte(kCliente, true);
  const QFont texto = Folha::fonte(kTexto);
  const QLocale& regional = pecas.regional();
  Bloco b;
  b.linhas << pecas.espaco(4) << pecas.traco(0.6);
  auto total = [&](const QString& rotulo, Centavos valor) {
    return pecas.tabela({{rotulo, 0, c.unitario + c.lUnitario, Qt::AlignRight, negrito},
                         {TextoValor(valor, regional), c.valor, c.lValor, Qt::AlignRight, negrito}},
                        false, false);
  };
  b.linhas << total(QStringLiteral("Total geral das vendas (%1)").arg(r.quantidadeVendas()),
                    r.totalGeral());
  // No line is printed when there is nothing to collect.
  if (r.totalPendencias() != 0)
    b.linhas << total(QStringLiteral("Total a receber dos clientes"), r.totalPendencias());
  const double metade = f.largura() / 2;
  const double vao = f.mm(8);
  const double assinatura = f.mm(14);
  // The 14 mm are blank room to write in above the rules. On 186 mm the left rule runs from 0 to
  // 85 and the right one from 101 to 186, each with its caption under it.
  Linha assinaturas{assinatura + f.alturaTexto(QStringLiteral("Carregador"), texto, metade),
                    [&f, texto, metade, vao, assinatura](QPainter& p, double y) {
                      p.setPen(QPen(kTinta, f.mm(0.3)));
                      const double linha = y + assinatura;
                      p.drawLine(QPointF(0, linha), QPointF(metade - vao, linha));
                      p.drawLine(QPointF(metade + vao, linha), QPointF(f.largura(), linha));
                      f.texto(p, QStringLiteral("Carregador (conferiu a carga): nome, data e hora"),
                              texto, {0, linha + f.mm(0.8)}, metade - vao);
                      f.texto(p, QStringLiteral("Motorista (recebeu a carga): nome, data e hora"),
                              texto, {metade + vao, linha + f.mm(0.8)}, metade - vao);
                    }};
  b.linhas << pecas.espaco(4) << assinaturas;
  // All lines count as kept together, so the totals are not parted from the signatures as long as
  // they fit on a page.
  b.juntas = int(b.linhas.size());
  return b;
}

QList<Bloco> Blocos(const Pecas& pecas, const Romaneio& r) {
  QList<Bloco> blocos;
  blocos << Cabecalho(pecas, r) << ProdutosParaCarregar(pecas, r);
  // The title is a block without continuation lines, which makes Paginar keep it with the first
  // client, or with the closing block when there are no clients.
  Bloco titulo;
  titulo.linhas << pecas.espaco(4)
                << pecas.paragrafo(QStringLiteral("Entregas"), Folha::fonte(kSecao, true));
  if (r.clientes.isEmpty()) {
    titulo.linhas << pecas.paragrafo(QStringLiteral("Nenhuma entrega a fazer."),
                                     Folha::fonte(kTexto));
  }
  blocos << titulo;
  int ordem = 0;
  // The number is the client's place in `clientes`, starting at 1, and its title on further pages
  // carries the same one.
  for (const ClienteRomaneio& cliente : r.clientes) blocos << Entrega(pecas, ++ordem, cliente);
  blocos << Fechamento(pecas, r);
  return blocos;
}

// ---------------------------------------------------------------------------
// Pages.

struct Colocada {
  double y;
  // Points into the blocks given to Paginar. A continuation line is placed once for each page it
  // heads, so several entries may point to the same line.
  const Linha* linha;
};
using Pagina = QList<Colocada>;

// The height of the first `ate` lines, or of all when there are fewer.
double AlturaDe(const QList<Linha>& linhas, qsizetype ate) {
  double altura = 0;
  for (qsizetype i = 0; i < std::min(ate, linhas.size()); ++i) altura += linhas[i].altura;
  return altura;
}

// Blocks go onto pages top to bottom. A block of up to half a page that
// does not fit starts the next page; a longer one (the products of a large
// list) starts where it is, so that no page is left half empty for it. A title
// ("Entregas") stays with the start of the block after it.
QList<Pagina> Paginar(const QList<Bloco>& blocos, double alturaUtil) {
  // There is a page from the start, so even a sheet without blocks has one.
  QList<Pagina> paginas(1);
  double y = 0;
  auto novaPagina = [&] {
    paginas.append(Pagina());
    y = 0;
  };
  // Places the line without asking whether it fits; the checks are made before each call.
  auto colocar = [&](const Linha& linha) {
    paginas.last().append({y, &linha});
    y += linha.altura;
  };
  for (qsizetype i = 0; i < blocos.size(); ++i) {
    const Bloco& b = blocos[i];
    double altura = AlturaDe(b.linhas, b.linhas.size());
    // A block that is only a title needs the start of the next one beside it.
    const bool soTitulo = b.continuacao.isEmpty() && i + 1 < blocos.size();
    const double junto = soTitulo ? AlturaDe(blocos[i + 1].linhas, blocos[i + 1].juntas) : 0;
    // With 1000 of useful height and y at 700, a block of 400 does not fit and is under half a
    // page, so it opens a new one; a block of 600 stays and is split. A title of 50 at 800 whose
    // next block needs 200 to start moves too, since 1050 is over 1000.
    if (y > 0 && y + altura + junto > alturaUtil && altura + junto <= alturaUtil / 2) novaPagina();
    if (y + altura <= alturaUtil) {
      for (const Linha& l : b.linhas) colocar(l);
      continue;
    }
    // A long block starts here only if its first lines fit: at 900 of 1000, a start of 150 moves
    // to a new page. The test on y keeps a block already at the top from leaving an empty page
    // behind.
    if (y > 0 && y + AlturaDe(b.linhas, b.juntas) > alturaUtil) novaPagina();
    for (const Linha& l : b.linhas) {
      // A line higher than a whole page is placed all the same, as the break happens at most once
      // for each line; otherwise the loop would not end.
      if (y > 0 && y + l.altura > alturaUtil) {
        novaPagina();
        for (const Linha& c : b.continuacao) colocar(c);
      }
      colocar(l);
    }
  }
  return paginas;
}

void Rodape(const Pecas& pecas, const Romaneio& r, QPainter& p, int pagina, int paginas) {
  const Folha& f = pecas.folha();
  const QFont fonte = Folha::fonte(kRodape);
  const double altura = QFontMetricsF(fonte, f.dispositivo()).height();
  // Set from the bottom of the drawing area upwards, in the room that AlturaRodape took off the
  // pages' height.
  const double y = f.altura() - altura;
  p.setPen(QPen(kTinta, f.mm(0.2)));
  p.drawLine(QPointF(0, y - f.mm(1.2)), QPointF(f.largura(), y - f.mm(1.2)));
  const QString esquerda =
      QStringLiteral("Romaneio de carga - %1 - Saída: %2")
          .arg(TextoVendedor(r), TextoDataSaida(r.dataSaida, pecas.regional()));
  const double larguraPagina = f.mm(32);
  // Cut with an ellipsis to one line, because a wrapped one would run off the foot of the page. It
  // is cut 2 mm narrower than the room it is drawn in, 152 against 154 on 186 mm, so that a small
  // difference in measuring does not make it wrap.
  const QString texto =
      QFontMetricsF(fonte, f.dispositivo())
          .elidedText(esquerda, Qt::ElideRight, f.largura() - larguraPagina - f.mm(2));
  f.texto(p, texto, fonte, {0, y}, f.largura() - larguraPagina);
  f.texto(p, QStringLiteral("Página %1 de %2").arg(pagina).arg(paginas), fonte,
          {f.largura() - larguraPagina, y}, larguraPagina, Qt::AlignRight);
}

double AlturaRodape(const Folha& f) {
  // The text's height and 4 mm. Rodape draws its rule 1.2 mm above the text, which leaves 2.8 mm
  // clear under the last line; the two have to change together.
  return QFontMetricsF(Folha::fonte(kRodape), f.dispositivo()).height() + f.mm(4);
}

}  // namespace

QString TextoDataSaida(const QDate& data, const QLocale& regional, QLocale::FormatType dia) {
  return regional.dayName(data.dayOfWeek(), dia) + QStringLiteral(", ") +
         regional.toString(data, QLocale::ShortFormat);
}

// The drawing area is 186 by 273 mm, the A4 sheet less its margins.
QPageLayout LayoutRomaneio() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                     QMarginsF(kMargemMm, kMargemMm, kMargemMm, kMargemMm),
                     QPageLayout::Millimeter);
}

int DesenharRomaneio(const Romaneio& romaneio, QPagedPaintDevice& dispositivo,
                     const QLocale& regional) {
  // Comes before the painter begins and before Folha reads any size, so that the first page has
  // this layout and the columns are measured on it.
  dispositivo.setPageLayout(LayoutRomaneio());
  QPainter p;
  if (!p.begin(&dispositivo))
    throw std::runtime_error("A folha do romaneio não pôde ser aberta para desenho.");
  // The order of these declarations matters: the lines in `blocos` refer to `folha` and `pecas`,
  // and `paginas` points into `blocos`, so each is destroyed before what it uses.
  const Folha folha(dispositivo);
  const Pecas pecas(folha, regional);
  const QList<Bloco> blocos = Blocos(pecas, romaneio);
  const QList<Pagina> paginas = Paginar(blocos, folha.altura() - AlturaRodape(folha));
  for (qsizetype i = 0; i < paginas.size(); ++i) {
    // The device has its first page open once the painter begins, so a new one is asked for from
    // the second on.
    if (i > 0 && !dispositivo.newPage())
      throw std::runtime_error("Uma nova página do romaneio não pôde ser aberta.");
    for (const Colocada& c : paginas[i]) c.linha->desenhar(p, c.y);
    Rodape(pecas, romaneio, p, int(i) + 1, int(paginas.size()));
  }
  // Ended here and not left to the destructor, which could not report that the device failed to
  // finish.
  if (!p.end()) throw std::runtime_error("O romaneio não pôde ser concluído.");
  return int(paginas.size());
}
