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
class MenuPrincipal : public QWidget {
  Q_OBJECT

 public:
  // Builds the controls and runs AoCriar. The actions reach the databases
  // through `modulos`, made after the screen.
  explicit MenuPrincipal(const ModulosDoPrograma& modulos);
  ~MenuPrincipal() override;

  // Makes the screen visible, filling the salesperson lists first (AoMostrar);
  // a failure of AoMostrar leaves the screen hidden and propagates.
  void Show();

  void AoCriar();
  void AoMostrar();
  void AoTeclar(quint16 tecla);  // the virtual key code (F12 is 123)
  void AoVoltar();
  void AoFechar();
  void AoEscolherVendedor(int indice);
  void AoEscolherCliente(int indice);
  void AoCompletarCarregamento();
  void AoImprimirRomaneio();
  void AoAbrirTroca();
  void AoEscolherVendedorDaTroca(int indice);
  void AoConfirmarTroca();

  // The working state every action is started with.
  const EstadoTrabalho& estado() const { return estado_; }

  QWidget* conteudo;
  QWidget* cabecalho;
  ui::Rectangle* faixaCabecalho;
  ui::SpeedButton* botaoFechar;
  QLabel* legenda;
  ui::BusyIndicator* indicadorOcupado;
  ui::ArrowImage* setaVoltar;
  QWidget* corpo;
  ui::Rectangle* fundoCorpo;
  ui::Rectangle* painelVendedores;
  QLabel* tituloVendedores;
  ui::ListView* listaVendedores;
  ui::Line* linhaVendedores;
  ui::Rectangle* painelClientes;
  QLabel* tituloClientes;
  ui::Line* linhaClientes;
  QLabel* avisoSemEntregas;
  ui::ListView* listaClientes;
  QLabel* totalPedidos;
  QWidget* areaProdutos;
  ui::Rectangle* painelProdutos;
  QLabel* tituloProdutos;
  ui::Line* linhaProdutos;
  ui::ListView* listaProdutos;
  QWidget* colunaTroca;
  ui::Rectangle* painelTroca;
  ui::SpeedButton* botaoTrocarVendedor;
  QWidget* areaListaTroca;
  ui::Rectangle* painelListaTroca;
  QLabel* tituloListaTroca;
  ui::Line* linhaListaTroca;
  ui::ListView* listaTroca;
  QWidget* areaConfirmaTroca;
  ui::Rectangle* painelConfirmaTroca;
  ui::SpeedButton* botaoConfirmaTroca;
  QWidget* areaCarregamento;
  ui::Rectangle* painelCarregamento;
  ui::SpeedButton* botaoCarregamento;
  // Besides the designed controls: the loading sheet's button, under
  // "Carregamento Completo" and in its style; shown only beside a list with
  // entries.
  ui::Rectangle* painelRomaneio;
  ui::SpeedButton* botaoRomaneio;

  // Besides the designed controls: the dispatch date in the header, between
  // the back arrow and "X", marked when it is not today.
  QLabel* rotuloDataSaida;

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
  bool VendedoresUsaveis() const;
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

inline MenuPrincipal* menuPrincipal = nullptr;
