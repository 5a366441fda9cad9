#pragma once

#include "platform/services.h"

#include <QDate>
#include <QPrinter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>

// Machine services a screen test controls. Every test program of this
// directory runs with one Application object (support/application_environment.cpp).

class RelogioDeTeste : public platform::Clock {
 public:
  QDate hoje{2024, 1, 4};  // a Thursday
  QTime agora{10, 15, 30};
  QDate today() const override { return hoje; }
  QTime timeOfDay() const override { return agora; }
};

class TelaDeTeste : public platform::Screen {
 public:
  QSize tamanho{1920, 1080};
  QRect barraDeTarefas{0, 1040, 1920, 40};
  QSize primarySize() const override { return tamanho; }
  QRect taskbarRect() const override { return barraDeTarefas; }
};

class TecladoDeTeste : public platform::Keyboard {
 public:
  bool shift = false;
  bool ctrl = false;
  bool shiftDown() const override { return shift; }
  bool ctrlDown() const override { return ctrl; }
};

// Keeps the texts instead of waiting for a click; a question is answered
// with `resposta`, "Não" unless the test says otherwise, as the box's default.
class MensagensCapturadas : public platform::MessageBox {
 public:
  QStringList textos;
  QStringList perguntas;
  bool resposta = false;
  void show(const QString& text) override { textos.append(text); }
  bool ask(const QString& question) override {
    perguntas.append(question);
    return resposta;
  }
};

// Answers the print dialog as the test sets: cancelled, or a PDF printer
// writing to `arquivoPdf`.
class ImpressaoDeTeste : public platform::PrintDialog {
 public:
  int aberturas = 0;
  QString arquivoPdf;
  bool choose(QPrinter& impressora) override {
    ++aberturas;
    if (arquivoPdf.isEmpty()) return false;
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(arquivoPdf);
    return true;
  }
};

// Installs the test services for its lifetime.
struct ServicosDeTeste {
  RelogioDeTeste relogio;
  TelaDeTeste tela;
  TecladoDeTeste teclado;
  MensagensCapturadas mensagens;
  ImpressaoDeTeste impressao;

  ServicosDeTeste() {
    platform::Services& s = platform::services();
    s.clock = &relogio;
    s.screen = &tela;
    s.keyboard = &teclado;
    s.messageBox = &mensagens;
    s.printDialog = &impressao;
  }
  ~ServicosDeTeste() { platform::resetServices(); }
  ServicosDeTeste(const ServicosDeTeste&) = delete;
  ServicosDeTeste& operator=(const ServicosDeTeste&) = delete;
};
