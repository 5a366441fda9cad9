#include "ui/MenuPrincipal.h"

#include "core/EstadoTrabalho.h"
#include "core/application.h"
#include "core/background_action.h"
#include "platform/services.h"
#include "ui/AlterarData.h"
#include "ui/Line.h"
#include "ui/ListView.h"
#include "ui/Rectangle.h"
#include "ui/SpeedButton.h"
#include "ui/arrow_image.h"
#include "ui/busy_indicator.h"
#include "ui/dock_layout.h"
#include "ui/hit_test.h"
#include "ui/palette.h"
#include "ui/panel_widths.h"
#include "ui/romaneio_file.h"
#include "ui/romaneio_print.h"
#include "ui/romaneio_sheet.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/ListaVendedores.h"
#include "workflows/NomearClientesSemDados.h"
#include "workflows/TrocaVendedor.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

using ui::Align;
using ui::dock;
namespace palette = ui::palette;

namespace {

constexpr int kAlturaTitulo = 17;
constexpr quint16 kTeclaF12 = 123;
constexpr int kDuracaoAviso = 6000;  // ms the released list's notice stays in the caption

// The body's columns as designed, side by side in the products view, and the
// least each may shrink to on a small screen. The products panel was laid out
// for the room of its text objects (10 + 44 + 290 in the list, the list's and
// the panel's margins and the scroll bar); the window is then 1366 wide. Its
// minimum and the panels' minimums keep a name and a product readable.
constexpr int kInsetCorpo = 5;
constexpr int kMargemPainel = 5;
constexpr int kLarguraVendedores = 300;
constexpr int kMinimoVendedores = 200;
constexpr int kLarguraClientes = 400;
constexpr int kMinimoClientes = 200;
constexpr int kLarguraProdutos = 375;
constexpr int kMinimoProdutos = 250;
constexpr int kLarguraColunaTroca = 271;
constexpr int kMinimoColunaTroca = 140;
constexpr int kInsetColunaTroca = 5;
constexpr int kLarguraMinima = 640;
constexpr int kAlturaMinima = 480;
constexpr int kLarguraCarregamento = 305;
constexpr int kMinimoCarregamento = 220;
// The header: the back arrow's end, the room "X" takes with its margins, the
// date's right margin (clear of "X"), and the status caption's designed width.
constexpr int kFimDaSeta = 15 + 50;
constexpr int kLarguraFechar = 10 + 40 + 10;
constexpr int kMargemDireitaData = 5 + 10 + 40 + 10 + 10;
constexpr int kLarguraLegenda = 500;
constexpr int kFolgaLegenda = 4;
constexpr int kMenorLegenda = 12;  // the caption's text size at the window's minimum

const QString kSemEntregas =
    QStringLiteral("Não há entregas para este vendedor ou seu carregamento já foi completado");
const QString kMontandoListagem = QStringLiteral("Montando listagem...");
const QString kProcessandoCarregamento = QStringLiteral("Processando carregamento...");
const QString kTotalDePedidos = QStringLiteral("Total de Pedidos: ");
const QString kFalhaListagem = QStringLiteral("Não foi possível listar as entregas!");
const QString kDadosClientesIncompletos =
    QStringLiteral("A lista foi montada, mas os dados de clientes não foram todos copiados!");
const QString kFalhaCarregamento = QStringLiteral("Falha ao processar o carregamento!");
const QString kMontandoRomaneio = QStringLiteral("Montando romaneio...");
const QString kFalhaRomaneio = QStringLiteral("Não foi possível montar o romaneio!");
const QString kFalhaTroca = QStringLiteral("Não foi possível fazer a troca do vendedor!");
const QString kTrocandoVendedor = QStringLiteral("Trocando vendedor...");
const QString kTrocaParaOMesmo =
    QStringLiteral("A venda %1 já é de %2. Escolha outro vendedor para a troca.");
const QString kNovaDataSaida = QStringLiteral("Nova data de saída: escolha o vendedor");
const QString kTresRetornos = QStringLiteral("\r\r\r");
const QString kTextosAjustados = QStringLiteral(
    "A lista foi montada, mas alguns textos não cabiam nas colunas da lista e foram ajustados "
    "(somente na lista):");
// More lines than this would push the box past the screen; the log has them
// all.
constexpr int kMaximoLinhasAjustes = 15;

QString linhasDosAjustes(const QList<TextAdjustment>& ajustes) {
  QStringList linhas = describeAdjustments(ajustes);
  if (linhas.size() > kMaximoLinhasAjustes) {
    const qsizetype resto = linhas.size() - kMaximoLinhasAjustes;
    linhas.resize(kMaximoLinhasAjustes);
    linhas << QStringLiteral("... e mais %1 (ver o registro do programa)").arg(resto);
  }
  return linhas.join(QLatin1Char('\r'));
}

template <class T>
T* nomeado(T* controle, const char* nome) {
  controle->setObjectName(QString::fromLatin1(nome));
  return controle;
}

QLabel* criarRotulo(QWidget* pai, const char* nome, const QString& texto,
                    const palette::TextStyle& estilo, Qt::Alignment alinhamento) {
  auto* rotulo = nomeado(new QLabel(texto, pai), nome);
  palette::styleLabel(rotulo, estilo);
  rotulo->setAlignment(alinhamento);
  rotulo->setWordWrap(true);
  return rotulo;
}

ui::TextObject texto(int tamanho, bool quebraLinhas, QSize tamanhoCaixa, QPoint deslocamento,
                     bool centradoVerticalmente, qreal opacidade = 1) {
  ui::TextObject objeto;
  objeto.fontSize = tamanho;
  objeto.wordWrap = quebraLinhas;
  objeto.size = tamanhoCaixa;
  objeto.offset = deslocamento;
  objeto.centredVertically = centradoVerticalmente;
  objeto.opacity = opacidade;
  return objeto;
}

ui::ListViewItem itemDeLista(const QString& texto1, qint64 tag, const QString& tagTexto = {},
                             const QString& texto2 = {}) {
  ui::ListViewItem item;
  item.text1 = texto1;
  item.tag = tag;
  item.tagString = tagTexto;
  item.text2 = texto2;
  return item;
}

QLabel* criarTitulo(QWidget* pai, const char* nome, const QString& texto) {
  return criarRotulo(pai, nome, texto, palette::kTitle, Qt::AlignCenter);
}

void mostrarMensagem(const QString& texto) {
  platform::services().messageBox->show(texto);
}

// The screen but the taskbar, where the window ends up as a maximised one
// would. A bar along the bottom takes its height off the window's; one along
// the top does the same and pushes the window below it, so the header stays
// clear. A bar along a side is as high as the screen and would leave no window
// at all: it takes its width instead.
QRect areaSemBarraDeTarefas(QSize tela, QRect barra) {
  QRect area(QPoint(0, 0), tela);
  if (barra.isEmpty()) return area;
  if (barra.width() >= barra.height()) {
    area.setHeight(tela.height() - barra.height());
    if (barra.center().y() < tela.height() / 2) area.moveTop(barra.height());
  } else {
    area.setWidth(tela.width() - barra.width());
    if (barra.center().x() < tela.width() / 2) area.moveLeft(barra.width());
  }
  return area;
}

// The virtual key code the keyboard handler works with (F12 is 123).
quint16 codigoVirtual(const QKeyEvent* evento) {
  const int tecla = evento->key();
  if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F24) return quint16(112 + (tecla - Qt::Key_F1));
  if ((tecla >= Qt::Key_0 && tecla <= Qt::Key_9) || (tecla >= Qt::Key_A && tecla <= Qt::Key_Z))
    return quint16(tecla);
  return 0;
}

}  // namespace

MenuPrincipal::MenuPrincipal(const ModulosDoPrograma& modulos)
    : QWidget(nullptr), modulos_(modulos) {
  menuPrincipal = this;
  setObjectName(QStringLiteral("menuPrincipal"));
  setWindowTitle(QStringLiteral("Expedição"));
  setWindowFlag(Qt::FramelessWindowHint);
  // Every view keeps its texts whole down to this size; a smaller screen
  // shows part of the window rather than texts cut.
  setMinimumSize(kLarguraMinima, kAlturaMinima);
  palette::setTextSize(this, palette::kDefaultTextSize);

  conteudo = nomeado(new QWidget(this), "conteudo");
  dock(conteudo, Align::Client);
  CriarCabecalho();
  CriarCorpo();
  LigarEventos();
  PrepararTeclado();
  AoCriar();
}

MenuPrincipal::~MenuPrincipal() {
  if (menuPrincipal == this) {
    menuPrincipal = nullptr;
    AoConfirmarDataSaida = nullptr;
  }
}

void MenuPrincipal::CriarCabecalho() {
  cabecalho = nomeado(new QWidget(conteudo), "cabecalho");
  dock(cabecalho, Align::Top, {0, 73});

  faixaCabecalho = nomeado(new ui::Rectangle(cabecalho, palette::kHeader), "faixaCabecalho");
  dock(faixaCabecalho, Align::Contents);
  ui::setInset(faixaCabecalho, {5, 5, 5, 5});

  botaoFechar = nomeado(
      new ui::SpeedButton(QStringLiteral("X"), palette::kCloseButtonTextSize, faixaCabecalho),
      "botaoFechar");
  botaoFechar->setTextColor(palette::kOnColour);
  dock(botaoFechar, Align::Right, {40, 43}, {10, 10, 10, 10});

  legenda =
      criarRotulo(faixaCabecalho, "legenda", QString(), palette::kHeaderTitle, Qt::AlignCenter);
  legenda->setWordWrap(false);
  dock(legenda, Align::Center, {kLarguraLegenda, 37});

  indicadorOcupado = nomeado(new ui::BusyIndicator(legenda), "indicadorOcupado");
  dock(indicadorOcupado, Align::Left, {37, 37});

  setaVoltar = nomeado(new ui::ArrowImage(cabecalho), "setaVoltar");
  dock(setaVoltar, Align::Left, {50, 63}, {15, 5, 0, 5});

  // Beside the header rather than in it, so that the status caption stays
  // where it was designed; it keeps clear of "X" and its margins.
  rotuloDataSaida = nomeado(new QLabel(cabecalho), "rotuloDataSaida");
  rotuloDataSaida->setAlignment(Qt::AlignCenter);
  rotuloDataSaida->setWordWrap(false);
  rotuloDataSaida->setAttribute(Qt::WA_TransparentForMouseEvents);
  dock(rotuloDataSaida, Align::Right, {0, 0}, {0, 14, kMargemDireitaData, 14});

  auto* aCadaMinuto = new QTimer(this);
  connect(aCadaMinuto, &QTimer::timeout, this, [this] { MostrarDataSaida(); });
  aCadaMinuto->start(60 * 1000);
  AoConfirmarDataSaida = [this](const QDate& data) {
    MudarDataSaida(estado_, data);
    MostrarDataSaida();
    DataSaidaMudou();
  };
}

void MenuPrincipal::CriarCorpo() {
  corpo = nomeado(new QWidget(conteudo), "corpo");
  dock(corpo, Align::Client);
  fundoCorpo = nomeado(new ui::Rectangle(corpo, palette::kBody), "fundoCorpo");
  dock(fundoCorpo, Align::Client);
  ui::setInset(fundoCorpo, {5, 5, 5, 5});

  CriarPainelVendedores();
  CriarPainelClientes();
  CriarAreaProdutos();
  CriarPainelCarregamento();
}

void MenuPrincipal::CriarPainelVendedores() {
  painelVendedores = nomeado(ui::makePanel(fundoCorpo), "painelVendedores");
  dock(painelVendedores, Align::Left, {kLarguraVendedores, 0});
  tituloVendedores =
      criarTitulo(painelVendedores, "tituloVendedores", QStringLiteral("Vendedores"));
  dock(tituloVendedores, Align::Top, {0, kAlturaTitulo});

  ui::ItemAppearance aparencia;
  aparencia.height = 80;
  aparencia.text1 = texto(palette::kSalespersonItemTextSize, false, {800, 45}, {0, -1}, true);
  aparencia.accessory = true;
  aparencia.topLine = true;
  listaVendedores = nomeado(new ui::ListView(painelVendedores, aparencia), "listaVendedores");
  dock(listaVendedores, Align::Client, {}, {5, 5, 5, 5});
  // Over the list's top edge, where it also closes off an empty list.
  linhaVendedores = nomeado(new ui::Line(listaVendedores), "linhaVendedores");
  dock(linhaVendedores, Align::Top, {0, 1});
}

void MenuPrincipal::CriarPainelClientes() {
  painelClientes = nomeado(ui::makePanel(fundoCorpo), "painelClientes");
  dock(painelClientes, Align::Left, {kLarguraClientes, 0}, {kMargemPainel, 0, 0, 0});
  tituloClientes = criarTitulo(painelClientes, "tituloClientes", QStringLiteral("Clientes"));
  dock(tituloClientes, Align::Top, {0, kAlturaTitulo});
  linhaClientes = nomeado(new ui::Line(painelClientes), "linhaClientes");
  dock(linhaClientes, Align::Top, {0, 1}, {0, 5, 0, 0});
  avisoSemEntregas = criarRotulo(painelClientes, "avisoSemEntregas", kSemEntregas, palette::kNotice,
                                 Qt::AlignCenter);
  // Its height follows the panel's width (AjustarAoTamanho).
  dock(avisoSemEntregas, Align::Top, {0, 50}, {5, 50, 5, 5});

  ui::ItemAppearance aparencia;
  aparencia.height = 80;
  aparencia.text1 = texto(palette::kClientItemTextSize, true, {790, 45}, {3, 5}, true);
  aparencia.accessory = true;
  aparencia.topLine = true;
  listaClientes = nomeado(new ui::ListView(painelClientes, aparencia), "listaClientes");
  dock(listaClientes, Align::Client, {}, {5, 0, 5, 5});

  totalPedidos = criarRotulo(painelClientes, "totalPedidos", QString(), palette::kCaption,
                             Qt::AlignLeft | Qt::AlignVCenter);
  dock(totalPedidos, Align::Bottom, {0, kAlturaTitulo}, {5, 0, 5, 0});
}

void MenuPrincipal::CriarAreaProdutos() {
  areaProdutos = nomeado(new QWidget(fundoCorpo), "areaProdutos");
  dock(areaProdutos, Align::Client);

  painelProdutos = nomeado(ui::makePanel(areaProdutos), "painelProdutos");
  dock(painelProdutos, Align::Client, {}, {kMargemPainel, 0, 0, 0});
  tituloProdutos = criarTitulo(painelProdutos, "tituloProdutos", QStringLiteral("Produtos"));
  dock(tituloProdutos, Align::Top, {0, kAlturaTitulo});
  linhaProdutos = nomeado(new ui::Line(painelProdutos), "linhaProdutos");
  dock(linhaProdutos, Align::Top, {0, 1}, {0, 5, 0, 0});
  ui::ItemAppearance produtos;
  produtos.height = 70;
  produtos.text1 = texto(0, true, {290, 50}, {44, 1}, false);
  produtos.text2 = texto(palette::kProductDetailTextSize, false, {290, 20}, {44, 52}, false, 0.5);
  produtos.topLine = true;
  listaProdutos = nomeado(new ui::ListView(painelProdutos, produtos), "listaProdutos");
  dock(listaProdutos, Align::Client, {}, {5, 5, 5, 5});

  colunaTroca = nomeado(new QWidget(areaProdutos), "colunaTroca");
  dock(colunaTroca, Align::Right, {kLarguraColunaTroca, 0});
  ui::setInset(colunaTroca, {kInsetColunaTroca, 0, 0, 0});
  painelTroca = nomeado(ui::makePanel(colunaTroca), "painelTroca");
  dock(painelTroca, Align::Center, {255, 400});

  botaoTrocarVendedor = nomeado(
      new ui::SpeedButton(QStringLiteral("Trocar Vendedor"), palette::kLargeTextSize, painelTroca),
      "botaoTrocarVendedor");
  dock(botaoTrocarVendedor, Align::Top, {0, 105}, {0, 0, 0, 5});

  areaListaTroca = nomeado(new QWidget(painelTroca), "areaListaTroca");
  dock(areaListaTroca, Align::Client, {}, {0, 0, 0, 5});
  painelListaTroca = nomeado(ui::makePanel(areaListaTroca), "painelListaTroca");
  dock(painelListaTroca, Align::Client);
  tituloListaTroca =
      criarTitulo(painelListaTroca, "tituloListaTroca", QStringLiteral("Vendedores"));
  dock(tituloListaTroca, Align::Top, {0, 20});
  linhaListaTroca = nomeado(new ui::Line(painelListaTroca), "linhaListaTroca");
  dock(linhaListaTroca, Align::Top, {0, 1});
  ui::ItemAppearance troca;
  troca.text1 = texto(0, true, {800, 44}, {0, 0}, true);
  troca.accessory = true;
  troca.topLine = true;
  listaTroca = nomeado(new ui::ListView(painelListaTroca, troca), "listaTroca");
  dock(listaTroca, Align::Client, {}, {5, 5, 5, 5});

  areaConfirmaTroca = nomeado(new QWidget(painelTroca), "areaConfirmaTroca");
  dock(areaConfirmaTroca, Align::Bottom, {0, 50});
  painelConfirmaTroca = nomeado(ui::makePanel(areaConfirmaTroca, false), "painelConfirmaTroca");
  dock(painelConfirmaTroca, Align::Client);
  botaoConfirmaTroca = nomeado(new ui::SpeedButton(QStringLiteral("Confirma a Troca?"),
                                                   palette::kLargeTextSize, painelConfirmaTroca),
                               "botaoConfirmaTroca");
  dock(botaoConfirmaTroca, Align::Client);
}

void MenuPrincipal::CriarPainelCarregamento() {
  areaCarregamento = nomeado(new QWidget(fundoCorpo), "areaCarregamento");
  // Not docked as designed: right of the clients panel until a list docks it.
  areaCarregamento->move(5 + 300 + 5 + 400, 5);
  // Grown by the loading sheet's button and the gap above it.
  constexpr int kBotao = 115, kVao = 10;
  dock(areaCarregamento, Align::None, {305, 249 + kBotao + kVao});
  ui::setInset(areaCarregamento, {5, 5, 5, 5});
  // The two buttons stay centred together, one above the other.
  painelCarregamento = nomeado(ui::makePanel(areaCarregamento, false), "painelCarregamento");
  dock(painelCarregamento, Align::Center, {295, kBotao}, {0, 0, 0, kBotao + kVao});
  botaoCarregamento = nomeado(new ui::SpeedButton(QStringLiteral("Carregamento Completo"),
                                                  palette::kLargeTextSize, painelCarregamento),
                              "botaoCarregamento");
  dock(botaoCarregamento, Align::Client);
  painelRomaneio = nomeado(ui::makePanel(areaCarregamento, false), "painelRomaneio");
  dock(painelRomaneio, Align::Center, {295, kBotao}, {0, kBotao + kVao, 0, 0});
  botaoRomaneio = nomeado(new ui::SpeedButton(QStringLiteral("Imprimir Romaneio"),
                                              palette::kLargeTextSize, painelRomaneio),
                          "botaoRomaneio");
  dock(botaoRomaneio, Align::Client);
}

void MenuPrincipal::LigarEventos() {
  auto aoClicar = [this](QAbstractButton* botao, void (MenuPrincipal::*manipulador)()) {
    connect(botao, &QAbstractButton::clicked, this,
            [this, manipulador] { runHandler([&] { (this->*manipulador)(); }); });
  };
  aoClicar(setaVoltar, &MenuPrincipal::AoVoltar);
  aoClicar(botaoFechar, &MenuPrincipal::AoFechar);
  aoClicar(botaoCarregamento, &MenuPrincipal::AoCompletarCarregamento);
  aoClicar(botaoRomaneio, &MenuPrincipal::AoImprimirRomaneio);
  aoClicar(botaoTrocarVendedor, &MenuPrincipal::AoAbrirTroca);
  aoClicar(botaoConfirmaTroca, &MenuPrincipal::AoConfirmarTroca);

  auto aoClicarItem = [this](ui::ListView* lista, void (MenuPrincipal::*manipulador)(int)) {
    connect(lista, &ui::ListView::itemClickEx, this,
            [this, manipulador](int indice) { runHandler([&] { (this->*manipulador)(indice); }); });
  };
  aoClicarItem(listaVendedores, &MenuPrincipal::AoEscolherVendedor);
  aoClicarItem(listaClientes, &MenuPrincipal::AoEscolherCliente);
  aoClicarItem(listaTroca, &MenuPrincipal::AoEscolherVendedorDaTroca);
}

void MenuPrincipal::PrepararTeclado() {
  // What a screen reader says of each control: lists by their panel's title
  // (it adds the role, the item and its place: "Vendedores, lista, ANA
  // SOUZA, 1 de 3"), buttons by what they do.
  listaVendedores->setAccessibleName(QStringLiteral("Vendedores"));
  listaClientes->setAccessibleName(QStringLiteral("Clientes"));
  listaProdutos->setAccessibleName(QStringLiteral("Produtos"));
  listaTroca->setAccessibleName(QStringLiteral("Vendedores para a troca"));
  botaoFechar->setAccessibleName(QStringLiteral("Fechar o programa"));
  setaVoltar->setAccessibleName(QStringLiteral("Voltar"));
  setaVoltar->setToolTip(QStringLiteral("Voltar (Esc)"));
  for (ui::SpeedButton* botao : {botaoCarregamento, botaoTrocarVendedor, botaoConfirmaTroca})
    botao->setAccessibleName(botao->text());
  legenda->setAccessibleName(QStringLiteral("Situação"));
  indicadorOcupado->setAccessibleName(QStringLiteral("Trabalhando"));

  // Tab goes through the lists and buttons in the order they stand; what is
  // hidden or disabled is passed over.
  const QList<QWidget*> ordem = {listaVendedores,    listaClientes,       botaoCarregamento,
                                 listaProdutos,      botaoTrocarVendedor, listaTroca,
                                 botaoConfirmaTroca, setaVoltar,          botaoFechar};
  for (qsizetype i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  // Escape is the back arrow, wherever the focus is on this window.
  auto* voltar = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(voltar, &QShortcut::activated, this, [this] { VoltarPeloTeclado(); });

  // The focus follows the view: what shows, hides, or is enabled or disabled
  // may change which control the operator works with next.
  const QList<QWidget*> observados = {listaVendedores, listaClientes,       listaProdutos,
                                      listaTroca,      botaoTrocarVendedor, painelClientes,
                                      areaProdutos,    areaCarregamento};
  for (QWidget* controle : observados) controle->installEventFilter(this);
}

// As a click on the arrow: nothing while the arrow takes no clicks.
void MenuPrincipal::VoltarPeloTeclado() {
  if (!vista_.setaVisivel || !SetaUsavel()) return;
  setaVoltar->click();
}

bool MenuPrincipal::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      if (watched == areaProdutos || watched == areaCarregamento) AjustarAoTamanho();
      [[fallthrough]];
    case QEvent::EnabledChange:
      // Once the handler that changed the view has finished.
      if (!focoPendente_) {
        focoPendente_ = true;
        QTimer::singleShot(0, this, [this] { FocoParaAVista(); });
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// The control the operator works with in the view the screen shows; none
// while an action runs.
QWidget* MenuPrincipal::ControlePrincipalDaVista() const {
  switch (vista_.vista) {
    case Vista::Produtos:
      // The swap list once "Trocar Vendedor" opened it, the products before.
      if (vista_.trocaAberta && vista_.acao != Acao::Troca) return listaTroca;
      return SetaUsavel() ? listaProdutos : nullptr;
    case Vista::Clientes:
      // No deliveries: the way back is all there is.
      if (vista_.semEntregas) return vista_.setaVisivel && SetaUsavel() ? setaVoltar : nullptr;
      return ClientesUsaveis() ? listaClientes : nullptr;
    case Vista::Vendedores:
      return VendedoresUsaveis() ? listaVendedores : nullptr;
  }
  return nullptr;
}

// A new view takes the focus to its control; within one view the focus stays
// where the operator put it, unless that control can no longer take it.
void MenuPrincipal::FocoParaAVista() {
  focoPendente_ = false;
  QWidget* principal = ControlePrincipalDaVista();
  if (principal == nullptr) return;
  QWidget* atual = focusWidget();
  const bool atualUsavel = atual != nullptr && atual->isEnabled() && atual->isVisibleTo(this) &&
                           atual->focusPolicy() != Qt::NoFocus;
  if (principal != principalAnterior_ || !atualUsavel) {
    principal->setFocus(Qt::OtherFocusReason);
    if (auto* lista = qobject_cast<ui::ListView*>(principal);
        lista != nullptr && lista->currentRow() < 0 && lista->count() > 0)
      lista->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  }
  principalAnterior_ = principal;
}

void MenuPrincipal::Show() {
  AoMostrar();
  show();
}

void MenuPrincipal::keyPressEvent(QKeyEvent* event) {
  runHandler([&] { AoTeclar(codigoVirtual(event)); });
  QWidget::keyPressEvent(event);
}

// Closing the main window in any way ends the program, open dialogs or not.
void MenuPrincipal::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::quit();
}

void MenuPrincipal::AoCriar() {
  estado_.dataSaida = platform::services().clock->today();

  const platform::Screen& tela = *platform::services().screen;
  setGeometry(areaSemBarraDeTarefas(tela.primarySize(), tela.taskbarRect()));
  AjustarAoTamanho();

  Mostrar();
  MostrarDataSaida();
}

void MenuPrincipal::MostrarDataSaida() {
  const QLocale regional;
  const QDate data = estado_.dataSaida;
  // Named as the dispatch date, so that it is not read as the clock's.
  auto comDia = [&](QLocale::FormatType dia) {
    return QStringLiteral("Saída: ") + TextoDataSaida(data, regional, dia);
  };
  const bool hoje = data == platform::services().clock->today();
  palette::styleLabel(rotuloDataSaida, hoje ? palette::kHeaderDate : palette::kHeaderOtherDate);
  constexpr int kFolga = 24;  // room on both sides of the text, inside the mark
  // The caption must hold the progress texts clear of the busy indicator at
  // its left end: on a narrow screen the date names its weekday short, or not
  // at all, and where even that leaves too little room the caption's text is
  // made smaller.
  const auto meiaPara = [this](int tamanho) {
    QFont fonte = legenda->font();
    fonte.setPixelSize(tamanho);
    const QFontMetrics legenda(fonte);
    return (std::max(legenda.horizontalAdvance(kMontandoListagem),
                     legenda.horizontalAdvance(kProcessandoCarregamento)) +
            1) /
               2 +
           ui::designedSize(indicadorOcupado).width();
  };
  const QString curto = QStringLiteral("Saída: ") + regional.toString(data, QLocale::ShortFormat);
  const int meiaComDataCurta =
      MeiaLarguraDaLegenda(rotuloDataSaida->fontMetrics().horizontalAdvance(curto) + kFolga);
  int tamanhoLegenda = palette::kHeaderTitle.pixelSize;
  while (tamanhoLegenda > kMenorLegenda && meiaPara(tamanhoLegenda) > meiaComDataCurta)
    --tamanhoLegenda;
  palette::setTextSize(legenda, tamanhoLegenda, palette::kHeaderTitle.bold);
  const int meiaNecessaria = meiaPara(tamanhoLegenda);
  const QString longo = comDia(QLocale::LongFormat);
  QString texto = longo;
  for (const QString& forma : {longo, comDia(QLocale::ShortFormat), curto}) {
    texto = forma;
    const int largura = rotuloDataSaida->fontMetrics().horizontalAdvance(forma) + kFolga;
    if (MeiaLarguraDaLegenda(largura) >= meiaNecessaria) break;
  }
  rotuloDataSaida->setText(texto);
  rotuloDataSaida->setAutoFillBackground(!hoje);
  QPalette fundo = rotuloDataSaida->palette();
  fundo.setColor(QPalette::Window, palette::kOtherDay);
  rotuloDataSaida->setPalette(fundo);
  rotuloDataSaida->setToolTip(
      longo + (hoje ? QStringLiteral(" (hoje)") : QStringLiteral(" (diferente de hoje)")));
  rotuloDataSaida->setAccessibleName(rotuloDataSaida->toolTip());
  ui::setDesignedWidth(rotuloDataSaida, rotuloDataSaida->sizeHint().width() + kFolga);
  // Centred where it was designed while the progress texts fit so; on a
  // narrower screen it takes the room between the arrow and the date.
  const int larguraData = ui::designedSize(rotuloDataSaida).width();
  const int meia = MeiaLarguraDaLegenda(larguraData);
  if (meia >= meiaNecessaria) {
    dock(legenda, Align::Center, {std::min(2 * meia, kLarguraLegenda), 37});
  } else {
    const int esquerda = kFimDaSeta + kFolgaLegenda - kInsetCorpo;
    const int direita = (width() - kInsetCorpo - kLarguraFechar) -
                        (width() - kMargemDireitaData - larguraData - kFolgaLegenda);
    dock(legenda, Align::Center, {kLarguraLegenda, 37}, {esquerda, 0, std::max(0, direita), 0});
  }
}

// Half the width the status caption may take, centred where it was designed
// (the header without "X"), clear of the back arrow and of a date this wide.
int MenuPrincipal::MeiaLarguraDaLegenda(int larguraData) const {
  const int esquerda = kInsetCorpo;
  const int direita = width() - kInsetCorpo - kLarguraFechar;
  const int centro = (esquerda + direita) / 2;
  const int inicioData = width() - kMargemDireitaData - larguraData;
  return std::min(centro - kFimDaSeta, inicioData - centro) - kFolgaLegenda;
}

void MenuPrincipal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AjustarAoTamanho();
}

void MenuPrincipal::AjustarAoTamanho() {
  const bool produtos = !areaProdutos->isHidden();
  const int disponivel = width() - 2 * kInsetCorpo;
  // Where the products view cannot give every panel its least, the
  // salespeople panel, which takes no click there, makes way for it.
  const bool semVendedores = produtos && disponivel < kMinimoVendedores + kMargemPainel +
                                                          kMinimoClientes + kMargemPainel +
                                                          kMinimoProdutos + kMinimoColunaTroca;
  painelVendedores->setHidden(semVendedores);
  // Only the columns of the view on screen share the width, so a view with
  // room for its designed sizes keeps them all.
  QList<ui::PanelWidth> colunas;
  if (!semVendedores) colunas << ui::PanelWidth{kLarguraVendedores, kMinimoVendedores};
  colunas << ui::PanelWidth{kMargemPainel + kLarguraClientes, kMargemPainel + kMinimoClientes};
  if (produtos)
    colunas << ui::PanelWidth{kMargemPainel + kLarguraProdutos, kMargemPainel + kMinimoProdutos}
            << ui::PanelWidth{kLarguraColunaTroca, kMinimoColunaTroca};
  else if (!areaCarregamento->isHidden())
    colunas << ui::PanelWidth{kLarguraCarregamento, kMinimoCarregamento};
  const QList<int> larguras = ui::shareWidth(disponivel, colunas);
  // The last column takes what the others leave.
  const int primeira = semVendedores ? 0 : 1;
  if (!semVendedores) ui::setDesignedWidth(painelVendedores, larguras[0]);
  const int clientes = larguras[primeira] - kMargemPainel;
  ui::setDesignedWidth(painelClientes, clientes);
  if (produtos) ui::setDesignedWidth(colunaTroca, larguras[primeira + 2]);
  AjustarPainelDaTroca();
  const int larguraLabel1 = clientes - 5 - 5 - 5 - 5;
  ui::setDesignedHeight(avisoSemEntregas,
                        std::max(50, avisoSemEntregas->heightForWidth(larguraLabel1)));
  MostrarDataSaida();
}

// The swap panel as designed: 115 high with only "Trocar Vendedor", 400
// with the swap list open, but never higher than the body leaves it.
void MenuPrincipal::AjustarPainelDaTroca() {
  const int corpo = height() - 73 - 2 * kInsetCorpo;
  ui::setDesignedHeight(painelTroca, std::min(vista_.trocaAberta ? 400 : 115, corpo));
}

void MenuPrincipal::AoMostrar() {
  const QList<ItemVendedor> vendedores = VendedoresDaExpedicao(*modulos_.vendas);

  struct RedesenhoSuspenso {
    QList<QWidget*> listas;
    explicit RedesenhoSuspenso(QList<QWidget*> l) : listas(std::move(l)) {
      for (QWidget* lista : listas) lista->setUpdatesEnabled(false);
    }
    ~RedesenhoSuspenso() {
      for (QWidget* lista : listas) lista->setUpdatesEnabled(true);
    }
  } suspenso({listaVendedores, listaTroca});
  vista_.vendedores = vendedores;
  MostrarListas();
}

// The lists' items, from what the screen shows.
void MenuPrincipal::MostrarListas() {
  QList<ui::ListViewItem> vendedores;
  for (const ItemVendedor& v : vista_.vendedores)
    vendedores << itemDeLista(v.vendedor, v.codVendedor, v.vendedorBras);
  listaVendedores->setItems(vendedores);
  listaTroca->setItems(vendedores);
  QList<ui::ListViewItem> clientes;
  for (const ItemCliente& cliente : vista_.clientes)
    clientes << itemDeLista(cliente.texto, cliente.numeroVenda);
  listaClientes->setItems(clientes);
  QList<ui::ListViewItem> produtos;
  for (const ItemProduto& produto : vista_.produtos)
    produtos << itemDeLista(produto.texto1, 0, {}, produto.texto2);
  listaProdutos->setItems(produtos);
}

void MenuPrincipal::AoTeclar(quint16 tecla) {
  // The keyboard state at this moment decides, not the event's shift state.
  const platform::Keyboard& teclado = *platform::services().keyboard;
  if (tecla != kTeclaF12 || !teclado.shiftDown() || !teclado.ctrlDown()) return;
  // One calendar: an open one is brought forward; a closed one makes way for
  // a new one, which opens on today.
  if (dialogoAlterarData != nullptr && dialogoAlterarData->isVisible()) {
    dialogoAlterarData->raise();
    dialogoAlterarData->activateWindow();
    return;
  }
  delete dialogoAlterarData;
  auto* dialogo = new AlterarData(this);
  dialogo->show();
}

// Each view from the screen's one value: which panels show, which controls
// take the operator's input while an action runs, what the caption says.
void MenuPrincipal::Mostrar() {
  MostrarListas();
  const Acao acao = vista_.acao;
  const bool livre = acao == Acao::Nenhuma;
  const bool clientes = vista_.vista != Vista::Vendedores;
  const bool produtos = vista_.vista == Vista::Produtos;
  const bool carregamento = vista_.vista == Vista::Clientes && !vista_.semEntregas;

  painelClientes->setHidden(!clientes);
  avisoSemEntregas->setHidden(!vista_.semEntregas);
  listaClientes->setHidden(vista_.semEntregas);
  totalPedidos->setText(vista_.rodape);
  areaProdutos->setHidden(!produtos);
  painelProdutos->setHidden(!produtos);
  areaConfirmaTroca->setHidden(!vista_.trocaPara);
  botaoTrocarVendedor->setEnabled(!(produtos && vista_.trocaAberta));
  AjustarPainelDaTroca();
  areaCarregamento->setHidden(!carregamento);
  ui::setAlign(areaCarregamento, carregamento ? Align::Client : Align::None);
  // A sheet needs entries: the button goes with the last client of the list
  // (a swap may take it away).
  painelRomaneio->setVisible(!vista_.clientes.isEmpty());

  listaVendedores->setEnabled(VendedoresUsaveis());
  listaClientes->setEnabled(ClientesUsaveis());
  listaTroca->setEnabled(acao != Acao::Troca);
  ui::setHitTest(botaoFechar, livre);
  ui::setHitTest(setaVoltar, SetaUsavel());
  setaVoltar->setHidden(!vista_.setaVisivel);
  const bool lista = acao != Acao::Carregamento && acao != Acao::Romaneio;
  ui::setHitTest(botaoCarregamento, lista);
  ui::setHitTest(botaoRomaneio, lista);
  ui::setHitTest(botaoConfirmaTroca, acao != Acao::Troca);

  // Reading a sale's products is short: no indicator, and the caption keeps
  // what it says.
  const bool indicador = !livre && acao != Acao::Produtos;
  indicadorOcupado->setEnabled(indicador);
  indicadorOcupado->setVisible(indicador);
  switch (acao) {
    case Acao::Listagem:
      legenda->setText(kMontandoListagem);
      break;
    case Acao::Carregamento:
      legenda->setText(kProcessandoCarregamento);
      break;
    case Acao::Troca:
      legenda->setText(kTrocandoVendedor);
      break;
    case Acao::Romaneio:
      legenda->setText(kMontandoRomaneio);
      break;
    case Acao::Nenhuma:
    case Acao::Produtos:
      legenda->setText(vista_.legenda);
      break;
  }
}

bool MenuPrincipal::VendedoresUsaveis() const {
  return vista_.vendedoresLivres && (vista_.acao == Acao::Nenhuma || vista_.acao == Acao::Produtos);
}

bool MenuPrincipal::ClientesUsaveis() const {
  return vista_.vista != Vista::Produtos && vista_.acao != Acao::Produtos &&
         vista_.acao != Acao::Carregamento && vista_.acao != Acao::Romaneio;
}

// The arrow takes no click while an action runs, but for the completion, whose
// view it leaves alone.
bool MenuPrincipal::SetaUsavel() const {
  return vista_.acao == Acao::Nenhuma || vista_.acao == Acao::Carregamento;
}

// An action ended: the controls are the operator's again, and the caption
// drops its progress text.
void MenuPrincipal::FimDaAcao() {
  vista_.acao = Acao::Nenhuma;
  vista_.legenda.clear();
}

void MenuPrincipal::AoVoltar() {
  if (ClientesUsaveis()) {
    vista_.lista.reset();
    vista_.clientes.clear();
    vista_.vista = Vista::Vendedores;
    vista_.vendedoresLivres = true;
  } else if (vista_.vista == Vista::Produtos) {
    vista_.vista = Vista::Clientes;
    vista_.produtos.clear();
  }
  Mostrar();
}

void MenuPrincipal::AoFechar() {
  QCoreApplication::quit();
}

void MenuPrincipal::AoEscolherVendedor(int indice) {
  if (indice < 0 || indice >= vista_.vendedores.size()) return;
  const ItemVendedor vendedor = vista_.vendedores[indice];

  // The worker records the salesperson in its copy of the state; the screen
  // takes it at the hand-over, whichever way the action ended.
  auto estado = std::make_shared<EstadoTrabalho>(estado_);
  const auto tomarVendedor = [this, estado] {
    estado_.codVendedor = estado->codVendedor;
    estado_.vendedorBras = estado->vendedorBras;
  };
  const bool iniciada = BackgroundAction::start<ListaPreparada>(
      this,
      [&modulos = modulos_, estado, codigo = vendedor.codVendedor, bras = vendedor.vendedorBras] {
        ListaPreparada lista = PrepararListaVendedor(modulos.bancos(), *estado, codigo, bras);
        NomearClientesSemDados(modulos.bancos(), lista.clientes);
        return lista;
      },
      [this, tomarVendedor, codigo = vendedor.codVendedor,
       nome = vendedor.vendedor.trimmed()](const ListaPreparada& lista) {
        tomarVendedor();
        ListagemConcluida(lista, codigo, nome);
      },
      [this, tomarVendedor](const QString& mensagem) {
        tomarVendedor();
        ListagemFalhou(mensagem);
      },
      QStringLiteral("Montagem da lista"));
  if (!iniciada) return;

  vista_.acao = Acao::Listagem;
  vista_.vendedoresLivres = false;
  vista_.rodape.clear();
  Mostrar();
}

void MenuPrincipal::ListagemConcluida(const ListaPreparada& lista, qint64 codigo,
                                      const QString& nome) {
  FimDaAcao();
  vista_.lista = ListaNaTela{codigo, nome, estado_.dataSaida};
  // Only the chosen salesperson's clients, even after a failed loading left
  // the previous ones on the list; a salesperson chosen while a client's
  // products were open (the salesperson list stays usable after a failed
  // loading) comes to his clients too.
  vista_.clientes = lista.clientes;
  vista_.produtos.clear();
  vista_.vista = Vista::Clientes;
  vista_.semEntregas = vista_.clientes.isEmpty();
  vista_.rodape = kTotalDePedidos + QString::number(vista_.clientes.size());
  vista_.setaVisivel = true;
  Mostrar();
  AvisarSobreALista(lista.avisos);
}

// Told once the list is on screen, so the operator sees what it lacks.
// One box, whatever there is to tell: the failed client copy first, then the
// texts adjusted to fit.
void MenuPrincipal::AvisarSobreALista(const AvisosDaLista& avisos) {
  QStringList partes;
  if (avisos.falhaDadosClientes)
    partes << kDadosClientesIncompletos + kTresRetornos + *avisos.falhaDadosClientes;
  if (!avisos.textosAjustados.isEmpty())
    partes << kTextosAjustados + kTresRetornos + linhasDosAjustes(avisos.textosAjustados);
  if (!partes.isEmpty()) mostrarMensagem(partes.join(kTresRetornos));
}

void MenuPrincipal::ListagemFalhou(const QString& mensagem) {
  FimDaAcao();
  // A selection that failed after it recorded its salesperson leaves the
  // working state on that one: the list still on screen is no longer the
  // one the sheet or the completion would act on.
  if (vista_.lista && vista_.lista->codigo != estado_.codVendedor) TirarListaDaTela(QString());
  vista_.vendedoresLivres = true;
  vista_.rodape.clear();
  Mostrar();
  mostrarMensagem(kFalhaListagem + kTresRetornos + mensagem);
}

void MenuPrincipal::AoEscolherCliente(int indice) {
  if (indice < 0 || indice >= vista_.clientes.size()) return;
  const qint64 numeroVenda = vista_.clientes[indice].numeroVenda;

  auto estado = std::make_shared<EstadoTrabalho>(estado_);
  const auto tomarVenda = [this, estado] { estado_.numeroVenda = estado->numeroVenda; };
  const bool iniciada = BackgroundAction::start<QList<ItemProduto>>(
      this,
      [&modulos = modulos_, estado, numeroVenda] {
        return LerProdutosVenda(modulos.bancos(), *estado, numeroVenda);
      },
      [this, tomarVenda, numeroVenda](const QList<ItemProduto>& produtos) {
        tomarVenda();
        ProdutosLidos(produtos, numeroVenda);
      },
      [this, tomarVenda](const QString& mensagem) {
        tomarVenda();
        LeituraProdutosFalhou(mensagem);
      },
      QStringLiteral("Produtos da venda %1").arg(numeroVenda));
  if (!iniciada) return;

  vista_.acao = Acao::Produtos;
  vista_.produtos.clear();
  Mostrar();
}

void MenuPrincipal::ProdutosLidos(const QList<ItemProduto>& produtos, qint64 numeroVenda) {
  vista_.acao = Acao::Nenhuma;
  vista_.vendaAberta = numeroVenda;
  vista_.produtos = produtos;
  vista_.vista = Vista::Produtos;
  vista_.trocaAberta = false;
  vista_.trocaPara.reset();
  Mostrar();
}

void MenuPrincipal::LeituraProdutosFalhou(const QString& mensagem) {
  vista_.acao = Acao::Nenhuma;
  Mostrar();
  mostrarMensagem(kFalhaListagem + kTresRetornos + mensagem);
}

void MenuPrincipal::AoCompletarCarregamento() {
  // Asked before anything starts; no question while another action runs,
  // since its click would be ignored anyway.
  if (BackgroundAction::running()) return;
  if (!ListaNaTelaEmVigor()) {
    TirarListaDaTela(kNovaDataSaida);
    return;
  }
  if (!platform::services().messageBox->ask(PerguntaDoCarregamento())) return;
  const bool iniciada = BackgroundAction::start(
      this,
      [&modulos = modulos_, estado = estado_] { CompletarCarregamento(modulos.bancos(), estado); },
      [this] { CarregamentoConcluido(); },
      [this](const QString& mensagem) { CarregamentoFalhou(mensagem); },
      QStringLiteral("Carregamento completo"));
  if (!iniciada) return;

  vista_.acao = Acao::Carregamento;
  Mostrar();
}

// Both ends of a loading completion give the controls back the same way.
void MenuPrincipal::FimDoCarregamento() {
  FimDaAcao();
  vista_.vendedoresLivres = true;
}

// The salesperson whose list is on screen.
QString MenuPrincipal::NomeDoVendedorAtual() const {
  return vista_.lista ? vista_.lista->nome : QString::number(estado_.codVendedor);
}

bool MenuPrincipal::ListaNaTelaEmVigor() const {
  return vista_.lista && vista_.lista->codigo == estado_.codVendedor &&
         vista_.lista->data == estado_.dataSaida;
}

// Back to the salespeople view, with nothing of the list left behind.
void MenuPrincipal::TirarListaDaTela(const QString& aviso) {
  vista_.lista.reset();
  vista_.trocaPara.reset();
  vista_.produtos.clear();
  vista_.clientes.clear();
  vista_.vista = Vista::Vendedores;
  vista_.rodape.clear();
  vista_.vendedoresLivres = true;
  Mostrar();
  if (!aviso.isEmpty())
    AvisarNaLegenda(
        legenda->fontMetrics().elidedText(aviso, Qt::ElideRight, std::max(0, legenda->width())));
}

// A list shown for one day is not the list of another: a confirmed date
// takes it off the screen, and the operator chooses the salesperson again.
// Confirmed dates take effect only while no action runs.
void MenuPrincipal::DataSaidaMudou() {
  if (vista_.lista && vista_.lista->data != estado_.dataSaida) TirarListaDaTela(kNovaDataSaida);
}

// Releasing cannot be undone from this screen: the operator is told whose
// list, for which day and how many sales before it goes.
QString MenuPrincipal::PerguntaDoCarregamento() const {
  const int vendas = int(vista_.clientes.size());
  const QString vendasTexto =
      vendas == 1 ? QStringLiteral("1 venda") : QStringLiteral("%1 vendas").arg(vendas);
  return QStringLiteral(
             "Completar o carregamento de %1, saída %2, com %3?\r\rAo confirmar, a lista é "
             "liberada para os motoristas e as pendências dos clientes são publicadas.")
      .arg(NomeDoVendedorAtual(), TextoDataSaida(estado_.dataSaida), vendasTexto);
}

void MenuPrincipal::AvisarListaLiberada(const QString& vendedor, int vendas) {
  const QString vendasTexto = vendas == 1 ? QStringLiteral("1 venda liberada")
                                          : QStringLiteral("%1 vendas liberadas").arg(vendas);
  const QString modelo = QStringLiteral("%1: %2");
  const int espacoDoNome = legenda->width() - legenda->fontMetrics().horizontalAdvance(
                                                  modelo.arg(QString(), vendasTexto));
  AvisarNaLegenda(modelo.arg(
      legenda->fontMetrics().elidedText(vendedor, Qt::ElideRight, espacoDoNome), vendasTexto));
}

// For a few seconds, unless another notice takes the caption first.
void MenuPrincipal::AvisarNaLegenda(const QString& aviso) {
  vista_.legenda = aviso;
  Mostrar();
  QTimer::singleShot(kDuracaoAviso, this, [this, aviso] {
    if (vista_.legenda != aviso) return;
    vista_.legenda.clear();
    Mostrar();
  });
}

void MenuPrincipal::CarregamentoConcluido() {
  const QString vendedor = NomeDoVendedorAtual();
  const int vendas = int(vista_.clientes.size());
  vista_.lista.reset();
  FimDoCarregamento();
  vista_.clientes.clear();
  vista_.vista = Vista::Vendedores;
  vista_.setaVisivel = false;
  Mostrar();
  AvisarListaLiberada(vendedor, vendas);
}

void MenuPrincipal::CarregamentoFalhou(const QString& mensagem) {
  FimDoCarregamento();
  Mostrar();
  mostrarMensagem(kFalhaCarregamento + kTresRetornos + mensagem);
}

void MenuPrincipal::AoAbrirTroca() {
  vista_.trocaAberta = true;
  Mostrar();
}

void MenuPrincipal::AoEscolherVendedorDaTroca(int indice) {
  if (indice < 0 || indice >= vista_.vendedores.size()) return;
  // A list may be being built for a salesperson chosen meanwhile: the working
  // state changes once the gate opens, before the swap can run.
  vista_.trocaPara = vista_.vendedores[indice];
  BackgroundAction::whenIdle(
      [tela = QPointer<MenuPrincipal>(this), nome = vista_.trocaPara->vendedor] {
        if (tela) tela->estado_.vendedorTroca = nome;
      });
  Mostrar();
}

void MenuPrincipal::AoConfirmarTroca() {
  if (BackgroundAction::running()) return;
  // Handing a sale to the salesperson it belongs to would take it off his
  // own list while the sales database still names him.
  if (vista_.trocaPara && vista_.lista &&
      (vista_.trocaPara->codVendedor == vista_.lista->codigo ||
       vista_.trocaPara->vendedor.trimmed().compare(vista_.lista->nome, Qt::CaseInsensitive) ==
           0)) {
    mostrarMensagem(kTrocaParaOMesmo.arg(vista_.vendaAberta).arg(vista_.lista->nome));
    return;
  }
  using Clientes = std::optional<QList<ItemCliente>>;
  const bool iniciada = BackgroundAction::start<Clientes>(
      this,
      [&modulos = modulos_, estado = estado_] {
        Clientes clientes = TrocarVendedor(modulos.bancos(), estado);
        if (clientes) NomearClientesSemDados(modulos.bancos(), *clientes);
        return clientes;
      },
      [this](const Clientes& clientes) {
        FimDaAcao();
        TrocaConcluida(clientes);
      },
      [this](const QString& mensagem) {
        FimDaAcao();
        Mostrar();
        mostrarMensagem(kFalhaTroca + kTresRetornos + mensagem);
      },
      QStringLiteral("Troca de vendedor da venda %1 para %2")
          .arg(estado_.numeroVenda ? QString::number(*estado_.numeroVenda) : QString(),
               estado_.vendedorTroca));
  if (!iniciada) return;
  // While the sale is handed over nothing else starts; the swap view stays as
  // it is until the outcome.
  vista_.acao = Acao::Troca;
  Mostrar();
}

void MenuPrincipal::TrocaConcluida(const std::optional<QList<ItemCliente>>& clientes) {
  if (!clientes) {
    Mostrar();
    mostrarMensagem(kFalhaTroca);
    return;
  }
  vista_.clientes = *clientes;
  vista_.rodape = kTotalDePedidos + QString::number(vista_.clientes.size());
  vista_.vista = Vista::Clientes;
  Mostrar();
}

void MenuPrincipal::AoImprimirRomaneio() {
  struct RomaneioSalvo {
    Romaneio romaneio;
    QString caminho;
  };
  if (BackgroundAction::running()) return;
  if (!ListaNaTelaEmVigor()) {
    TirarListaDaTela(kNovaDataSaida);
    return;
  }
  const bool iniciada = BackgroundAction::start<RomaneioSalvo>(
      this,
      // Drawn and saved on the worker: the sheet is kept whatever the
      // operator does with the print dialog.
      [&modulos = modulos_, estado = estado_, nome = NomeDoVendedorAtual()] {
        RomaneioSalvo salvo{MontarRomaneio(modulos.bancos(), estado, nome), QString()};
        salvo.caminho = SalvarRomaneio(salvo.romaneio);
        return salvo;
      },
      [this](const RomaneioSalvo& salvo) {
        FimDaAcao();
        Mostrar();
        RomaneioMontado(salvo.romaneio, salvo.caminho);
      },
      [this](const QString& mensagem) {
        FimDaAcao();
        Mostrar();
        mostrarMensagem(kFalhaRomaneio + kTresRetornos + mensagem);
      },
      QStringLiteral("Romaneio"));
  if (!iniciada) return;
  // While the sheet is made nothing else starts; both of its ends give the
  // clients view back as it was.
  vista_.acao = Acao::Romaneio;
  Mostrar();
}

// The print dialog opens once the sheet is kept; a printer that fails
// tells so, and where the sheet is kept.
void MenuPrincipal::RomaneioMontado(const Romaneio& romaneio, const QString& caminho) {
  try {
    ImprimirRomaneio(romaneio);
  } catch (const std::exception& e) {
    mostrarMensagem(
        kFalhaRomaneio + kTresRetornos + QString::fromStdString(e.what()) +
        QStringLiteral("\rO romaneio está gravado em %1.").arg(QDir::toNativeSeparators(caminho)));
  }
  const QString arquivo = QFileInfo(caminho).fileName();
  const QString modelo = QStringLiteral("Gravado: %1");
  const int espaco =
      legenda->width() - legenda->fontMetrics().horizontalAdvance(modelo.arg(QString()));
  AvisarNaLegenda(modelo.arg(legenda->fontMetrics().elidedText(arquivo, Qt::ElideMiddle, espaco)));
}
