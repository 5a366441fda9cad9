#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"
#include "ui/Line.h"
#include "ui/ListView.h"
#include "ui/Rectangle.h"
#include "ui/SpeedButton.h"
#include "ui/arrow_image.h"
#include "ui/busy_indicator.h"
#include "workflows/ListaVendedores.h"
#include "workflows/ProdutosCliente.h"
#include "workflows/Romaneio.h"
#include "workflows/SelecaoVendedor.h"

#include <QChar>
#include <QDate>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

// The main screen: the salespeople panel, the chosen salesperson's clients,
// and either the loading button or a client's products with the salesperson
// swap. Every operator action enters through one of its handlers.
//
// A control's visibility is its own flag (isHidden()), whatever its parents.
class TMenuPrincipalForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the controls and runs FormCreate. The actions reach the databases
  // through `modulos`, made after the screen.
  explicit TMenuPrincipalForm1(const ModulosDoPrograma& modulos);
  ~TMenuPrincipalForm1() override;

  // Makes the screen visible, filling the salesperson lists first (FormShow);
  // a failure of FormShow leaves the screen hidden and propagates.
  void Show();

  void FormCreate(QObject* Sender);
  void FormShow(QObject* Sender);
  void FormKeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
  void Image1Click(QObject* Sender);
  void SpeedButton1Click(QObject* Sender);
  void ListViewVendedoresItemClickEx(QObject* Sender, int ItemIndex);
  void ListViewClientesItemClickEx(QObject* Sender, int ItemIndex);
  void SpeedButton2Click(QObject* Sender);
  void SpeedButtonRomaneioClick(QObject* Sender);
  void SpeedButton3Click(QObject* Sender);
  void ListViewTrocaVendedorItemClickEx(QObject* Sender, int ItemIndex);
  void SpeedButton4Click(QObject* Sender);

  // The working state every action is started with.
  const EstadoTrabalho& estado() const { return estado_; }

  QWidget* Layout1;
  QWidget* Layout2;
  ui::Rectangle* Rectangle1;
  ui::SpeedButton* SpeedButton1;
  QLabel* Label8;
  ui::BusyIndicator* AniIndicator1;
  ui::ArrowImage* Image1;
  QWidget* Layout3;
  ui::Rectangle* Rectangle4;
  ui::Rectangle* RectVendedores;
  QLabel* Label2;
  ui::ListView* ListViewVendedores;
  ui::Line* Line1;
  ui::Rectangle* RectClientes;
  QLabel* Label3;
  ui::Line* Line2;
  QLabel* Label1;
  ui::ListView* ListViewClientes;
  QLabel* Label6;
  QWidget* LayoutTrocaVendedor;
  ui::Rectangle* RectProdutos;
  QLabel* Label4;
  ui::Line* Line3;
  ui::ListView* ListViewProdutos;
  QWidget* Layout4;
  ui::Rectangle* Rectangle3;
  ui::SpeedButton* SpeedButton3;
  QWidget* Layout5;
  ui::Rectangle* Rectangle5;
  QLabel* Label5;
  ui::Line* Line4;
  ui::ListView* ListViewTrocaVendedor;
  QWidget* Layout6;
  ui::Rectangle* Rectangle6;
  ui::SpeedButton* SpeedButton4;
  QWidget* LayoutFinaliza;
  ui::Rectangle* Rectangle2;
  ui::SpeedButton* SpeedButton2;
  // Besides the designed controls: the loading sheet's button, under
  // "Carregamento Completo" and in its style; shown only beside a list with
  // entries.
  ui::Rectangle* RectRomaneio;
  ui::SpeedButton* SpeedButtonRomaneio;

  // Besides the designed controls: the dispatch date in the header, between
  // the back arrow and "X", marked when it is not today.
  QLabel* LabelDataSaida;

  // Shows the dispatch date in the header; run at creation, after each confirmed
  // date and once a minute (today changes at midnight).
  void MostrarDataSaida();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const ModulosDoPrograma& modulos_;
  EstadoTrabalho estado_;

  // Below the designed width the panels shrink, each to its minimum at most;
  // at or above it every size is the designed one.
  void AjustarAoTamanho();
  void AjustarPainelDaTroca();
  int MeiaLarguraDaLegenda(int larguraData) const;
  // The keyboard: the order Tab follows, the names a screen reader says, and
  // the focus following the view.
  void PrepararTeclado();
  void FocoParaAVista();
  QWidget* ControlePrincipalDaVista() const;
  void VoltarPeloTeclado();

  void CriarCabecalho();
  void CriarCorpo();
  void CriarPainelVendedores();
  void CriarPainelClientes();
  void CriarAreaProdutos();
  void CriarPainelCarregamento();
  void LigarEventos();

  void ListagemConcluida(const ListaPreparada& lista, qint64 codigo, const QString& nome);
  void AvisarSobreALista(const AvisosDaLista& avisos);
  void ListagemFalhou(const QString& mensagem);
  void ProdutosLidos(const QList<ItemProduto>& produtos, qint64 numeroVenda);
  void LeituraProdutosFalhou(const QString& mensagem);
  void FimDoCarregamento();
  void CarregamentoConcluido();
  void CarregamentoFalhou(const QString& mensagem);
  QString PerguntaDoCarregamento() const;
  void AvisarListaLiberada(const QString& vendedor, int vendas);
  void RomaneioMontado(const Romaneio& romaneio, const QString& caminho);
  void AvisarNaLegenda(const QString& aviso);
  QString NomeDoVendedorAtual() const;

  // Whose list the clients view shows, and for which day: the sheet, the
  // completion and its question act on it. A date change or a selection
  // that recorded another salesperson takes it off the screen.
  struct ListaNaTela {
    qint64 codigo = 0;
    QString nome;
    QDate data;
  };
  // What the screen shows, as the actions returned it: the lists' items come
  // from here (MostrarListas), and what the operator picked is read here,
  // never back from a control.
  enum class Vista { Vendedores, Clientes, Produtos };
  // The action of this screen that runs, if any: what it keeps from the
  // operator's hands and what the caption says meanwhile.
  enum class Acao { Nenhuma, Listagem, Produtos, Carregamento, Troca, Romaneio };
  struct VistaDaTela {
    Vista vista = Vista::Vendedores;
    Acao acao = Acao::Nenhuma;
    QList<ItemVendedor> vendedores;  // both salespeople lists
    QList<ItemCliente> clientes;
    QList<ItemProduto> produtos;
    std::optional<ListaNaTela> lista;
    qint64 vendaAberta = 0;                 // the sale whose products are shown
    std::optional<ItemVendedor> trocaPara;  // picked in the swap list
    bool trocaAberta = true;       // the swap list shown under "Trocar Vendedor", as designed
    bool semEntregas = false;      // the list built had none: the notice instead of the list
    bool vendedoresLivres = true;  // the salespeople list usable when no action keeps it
    bool setaVisivel = true;       // hidden once a list is released, until the next one
    QString rodape;                // under the clients: how many
    QString legenda;               // the caption when no progress text takes it
  };
  // Applies the value to the controls; every handler changes the value and
  // calls it.
  void Mostrar();
  void MostrarListas();
  bool ClientesUsaveis() const;
  bool SetaUsavel() const;
  void FimDaAcao();
  bool ListaNaTelaEmVigor() const;
  void TirarListaDaTela(const QString& aviso);
  void DataSaidaMudou();

  void TrocaConcluida(const std::optional<QList<ItemCliente>>& clientes);

  VistaDaTela vista_;
  QWidget* principalAnterior_ = nullptr;
  bool focoPendente_ = false;
};

inline TMenuPrincipalForm1* MenuPrincipalForm1 = nullptr;
