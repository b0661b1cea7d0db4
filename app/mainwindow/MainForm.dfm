object Form1: TForm1
  Left = 192
  Top = 103
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Eye Diagram for EPR4'
  ClientHeight = 480
  ClientWidth = 585
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnClose = FormClose
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object xmg: TXImage3
    Left = 16
    Top = 16
    Width = 105
    Height = 105
  end
  object Button1: TButton
    Left = 136
    Top = 432
    Width = 75
    Height = 25
    Caption = '&Run'
    TabOrder = 0
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 384
    Top = 432
    Width = 75
    Height = 25
    Caption = '&Stop'
    TabOrder = 1
    OnClick = Button2Click
  end
end
